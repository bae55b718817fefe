// What git's attributes files say about a file's line-end conversion, read
// as git reads them, so that a check can tell when git would treat a binary
// file as text (and change its bytes on checkout or commit).
//
// The repository is the nearest folder above the file holding ".git". Its
// ".gitattributes" files are read from the top folder down to the file's
// folder, then ".git/info/attributes"; a later line overrides an earlier
// one, so deeper files and later lines win. A pattern without a slash
// matches the file's name at any depth below its attributes file; one with
// a slash matches the path from that folder ("*" and "?" stop at "/",
// "**" crosses folders). "binary" stands for "-diff -merge -text", and
// "[attr]NAME ..." lines define other such macros.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Where an attribute got its state: the attributes file and its line.
struct AttributeSource {
    std::string file;
    std::size_t line = 0;
};

struct GitTextAttributes {
    enum class Text { Unspecified, Set, Unset, Auto };
    Text text = Text::Unspecified;
    bool eolSet = false;         // eol=... in effect
    AttributeSource textSource;  // the line that gave "text" its state
    AttributeSource eolSource;   // the line that gave "eol" its state
    bool inRepository = false;   // a folder holding .git was found

    // Git converts the file's line ends: "text" set; or "text" not said and
    // "eol" set; or "text=auto" and the file is not binary to git (holds no
    // NUL byte).
    bool TreatsAsText(bool hasNul) const;
    // The line that made it text (for a message).
    const AttributeSource& Decider() const { return text == Text::Unspecified ? eolSource : textSource; }
};

// Applies the lines of one attributes file, Text, read from Source, to the
// state of the file whose path below that file's folder is RelativePath
// ("src/Form1.dfm", "/" between names). Macros holds the macros met so far
// as "name attrs..." and receives the file's own.
void ApplyAttributeLines(std::string_view text, const std::string& source, std::string_view relativePath,
                         std::vector<std::string>& macros, GitTextAttributes& state);

// True when the git pattern Pattern (from an attributes file) matches the
// path RelativePath below that file's folder.
bool GitPatternMatches(std::string_view pattern, std::string_view relativePath);

// The attributes of the file at Path, read from its repository's files.
GitTextAttributes ReadGitTextAttributes(const std::string& path);
