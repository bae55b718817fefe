// What the tests over copies of the shared corpus share: which files are
// forms, their text as the program reads it, and property lines' names.
#pragma once

#include "FormDocument.h"
#include "FormReader.h"
#include "StrTools.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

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

// Every form below Folder that the strict reader reads, by file name.
inline std::map<std::string, FormTree> ReadableTrees(const std::filesystem::path& folder)
{
    std::map<std::string, FormTree> trees;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || !IsFormFile(entry.path()))
            continue;
        const std::optional<std::string> text = FormText(entry.path().string());
        if (!text)
            continue;
        FormTree tree = ReadForm(*text);
        if (tree.ok())  // else a form the reader can not judge
            trees.emplace(entry.path().string(), std::move(tree));
    }
    return trees;
}

// Equal but for the header lines' numbers, which dropped lines move.
inline void ExpectSame(const FormObject& want, const FormObject& got, const std::string& file)
{
    ASSERT_EQ(want.header, got.header) << file;
    EXPECT_EQ(want.properties, got.properties) << file << ": " << want.header;
    ASSERT_EQ(want.children.size(), got.children.size()) << file << ": " << want.header;
    for (std::size_t i = 0; i < want.children.size(); ++i)
        ExpectSame(want.children[i], got.children[i], file);
}

// Each file of Expected reads back as the tree it holds.
inline void ExpectReadBack(const std::map<std::string, FormTree>& expected)
{
    for (const auto& [file, want] : expected) {
        SCOPED_TRACE(file);
        const std::optional<std::string> text = FormText(file);
        ASSERT_TRUE(text);
        const FormTree got = ReadForm(*text);
        ASSERT_TRUE(got.ok()) << got.error << " at line " << got.errorLine;
        ASSERT_EQ(want.roots.size(), got.roots.size());
        for (std::size_t i = 0; i < want.roots.size(); ++i)
            ExpectSame(want.roots[i], got.roots[i], file);
    }
}
