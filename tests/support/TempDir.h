// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string Path(std::string_view name) const { return path_ + "/" + std::string(name); }
    std::string Write(std::string_view name, std::string_view bytes) const;

private:
    std::string path_;
};

// The whole file as bytes (empty when it cannot be read), and a file made
// to hold exactly Bytes.
std::string ReadAll(const std::string& fileName);
void WriteAll(const std::string& fileName, std::string_view bytes);
bool FileExists(const std::string& fileName);
// The names in a folder, sorted: a save leaves none of its own files behind.
std::vector<std::string> Entries(const std::string& folder);
unsigned Permissions(const std::string& fileName);

// A name the program carries (UTF-8) as the standard library's file-system
// calls take it: on Windows a narrow name would be read in the system's code
// page instead.
std::filesystem::path FsPath(const std::string& utf8);

#ifdef _WIN32
// The file's Windows attributes (FILE_ATTRIBUTE_...), and setting them.
unsigned long Attributes(const std::string& fileName);
void SetAttributes(const std::string& fileName, unsigned long attributes);
#endif
