// What the tests over copies of the shared corpus share: which files are
// forms, their text as the program reads it, and property lines' names.
#pragma once

#include "FormDocument.h"
#include "StrTools.h"

#include <filesystem>
#include <optional>
#include <string>

inline bool IsFormFile(const std::filesystem::path& path)
{
    const std::string extension = path.extension().string();
    for (const char* form : {".dfm", ".lfm", ".fmx", ".xfm"}) {
        if (SameIgnoringCase(extension, form))
            return true;
    }
    return false;
}

// The form's text as the program reads it (a binary form as its text).
inline std::optional<std::string> FormText(const std::string& fileName)
{
    FormDocument document;
    if (!document.Load(fileName).ok())
        return std::nullopt;
    return document.Lines().Joined();
}

// The name of a property as the strict reader keeps it ("Font.Name = ...").
inline std::string PropertyName(const std::string& property)
{
    const std::string_view trimmed = Trim(property);
    return std::string(trimmed.substr(0, trimmed.find_first_of(" =")));
}
