// The one-line progress a long project command shows on a terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <iosfwd>

class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;

    // Draws on Err only when Enabled, and only once Delay has passed: a
    // short run shows nothing. Out is flushed before each drawing, so that
    // results on the same terminal come before the line.
    ProgressLine(std::ostream& out, std::ostream& err, bool enabled, Clock::duration delay);
    ~ProgressLine() { Hide(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Done of Total files are done; drawn a few times a second at most.
    void Update(std::size_t done, std::size_t total);
    // Takes the line away, before other output or at the end.
    void Hide();

private:
    std::ostream& out_;
    std::ostream& err_;
    bool enabled_;
    Clock::time_point showFrom_;
    Clock::time_point lastDrawn_;
    bool shown_ = false;
};
