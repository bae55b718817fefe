// Which properties strip removes: "Class.Prop" or "*.Prop" patterns, given
// on the command line or read from a skip list (one a line, as DFMCleaner's
// skip lists are written).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct StripPattern {
    std::string classPattern;     // "*" or a class name (a shell pattern; any case)
    std::string propertyPattern;  // a shell pattern on the property's name, dotted or not (any case)
};

// Text as a pattern: the class before the first dot, the property after it.
std::optional<StripPattern> ReadStripPattern(std::string_view text);

struct SkipListStatus {
    std::string reason;    // empty when read
    std::size_t line = 0;  // of a line that is no pattern
    bool ok() const { return reason.empty(); }
};

// The patterns of a skip list's text: one a line, trimmed; blank lines and
// lines starting with ";" or "#" are passed by.
SkipListStatus ReadSkipList(std::string_view text, std::vector<StripPattern>& patterns);

// The drop patterns (ClassReplacement.h) for objects of ClassName.
std::vector<std::string> DropsFor(const std::vector<StripPattern>& patterns, const std::string& className);
