#include "ProgressLine.h"

#include <ostream>

namespace {

constexpr auto RedrawEvery = std::chrono::milliseconds(100);
// Back to the start of the line and everything after the cursor erased.
constexpr const char* EraseLine = "\r\033[K";

} // namespace

ProgressLine::ProgressLine(std::ostream& out, std::ostream& err, bool enabled, Clock::duration delay)
    : out_(out), err_(err), enabled_(enabled), showFrom_(Clock::now() + delay)
{
}

void ProgressLine::Update(std::size_t done, std::size_t total)
{
    if (!enabled_)
        return;
    const Clock::time_point now = Clock::now();
    // Also while taken away for other output: drawn again at once after
    // every result, it would flicker.
    if (now < showFrom_ || now - lastDrawn_ < RedrawEvery)
        return;
    out_.flush();
    err_ << EraseLine << "tessel-cli: " << done << " of " << total << " files" << std::flush;
    shown_ = true;
    lastDrawn_ = now;
}

void ProgressLine::Hide()
{
    if (!shown_)
        return;
    err_ << EraseLine << std::flush;
    shown_ = false;
}
