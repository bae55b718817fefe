// Which objects a project command works on: by class, by name, or both.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct ObjectSelector {
    // The class, matched whole with letters of any case alike, as the form
    // designer takes class names.
    std::optional<std::string> className;
    // A shell pattern on the object's name, letters of any case alike.
    std::optional<std::string> namePattern;

    bool empty() const { return !className && !namePattern; }
    // True when the object meets every selector given; with none, every object.
    bool Matches(std::string_view name, std::string_view type) const;
};
