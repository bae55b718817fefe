// The form files a project command works on, found from the paths the user
// named.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ProjectFiles {
    // In path order, each file once however many names lead to it.
    std::vector<std::string> files;
    // A line each, ready for standard error, for paths that could not be
    // looked at or folders that could not be read; and those paths.
    std::vector<std::string> problems;
    std::vector<std::string> failedPaths;
};

// A form file's name: .dfm (Delphi and C++Builder), .lfm (Lazarus), .fmx
// (FireMonkey) or .xfm (CLX), in any case.
bool IsFormFileName(std::string_view name);

// A named file is taken whatever its name; a named folder is searched, with
// its subfolders, for form files. Names on the command line are followed
// when they are links, links to folders inside a folder are not. A link to
// a file inside a folder is taken only when the file lies within a named
// path: a project command changes no file outside the paths it was given,
// and says which links it passed by.
ProjectFiles CollectFormFiles(const std::vector<std::string>& paths);

// True when A comes before B in path order: byte by byte, with "/" before
// every other byte, so that a folder's files stay together.
bool PathBefore(std::string_view a, std::string_view b);
