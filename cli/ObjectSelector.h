// Which objects a project command works on: by class, by name, or both.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ObjectSelector {
    // Shell patterns on the class (a plain name is matched whole), letters
    // of any case alike, as the form designer takes class names: an object
    // of a class any of them matches.
    std::vector<std::string> classPatterns;
    // Shell patterns on the object's name, letters of any case alike.
    std::vector<std::string> namePatterns;

    bool empty() const { return classPatterns.empty() && namePatterns.empty(); }
    // True when the object's class matches one of the class patterns (if
    // any are given) and its name one of the name patterns (likewise).
    bool Matches(std::string_view name, std::string_view type) const;
    // "--class TJv* --name btn*", as the user gave them.
    std::string Described() const;
};
