/*
 * Asks the EditorConfig library for the properties that apply to one file and picks the line-break
 * setting out of them. A parse failure looks to the caller like a missing setting; its details go
 * to a process-wide list that a separate call collects and empties. One mutex guards that list and
 * the set of names that keeps it free of repeats.
 */
#include "EditorConfig.h"

#include <editorconfig/editorconfig.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

namespace {

std::mutex problemsLock;
std::vector<EditorConfigProblem> problems;
std::set<std::string> problemFiles;

// A positive result is the line of the error; a negative one has no line and is stored as 0. Call
// it while the handle lives, as the file name is read from it.
void NoteProblem(editorconfig_handle handle, int result)
{
    const char* file = editorconfig_handle_get_err_file(handle);
    const std::lock_guard<std::mutex> lock(problemsLock);
    const std::string name = file ? file : ".editorconfig";
    if (problemFiles.insert(name).second)
        problems.push_back({name, result > 0 ? result : 0});
}

} // namespace

std::vector<EditorConfigProblem> TakeEditorConfigProblems()
{
    const std::lock_guard<std::mutex> lock(problemsLock);
    // Forgetting the names too lets a file that is still broken be reported again after this call.
    problemFiles.clear();
    return std::exchange(problems, {});
}

std::string EditorConfigEndOfLine(const std::string& fileName)
{
    // The library looks upward from the file's folder, and wants it whole.
    std::error_code error;
    const std::string absolute = std::filesystem::absolute(fileName, error).string();
    if (error)
        return std::string();
    const std::unique_ptr<std::remove_pointer_t<editorconfig_handle>, int (*)(editorconfig_handle)> handle(
        editorconfig_handle_init(), editorconfig_handle_destroy);
    if (!handle)
        return std::string();
    const int result = editorconfig_parse(absolute.c_str(), handle.get());
    if (result != 0) {
        NoteProblem(handle.get(), result);
        return std::string();
    }
    const int count = editorconfig_handle_get_name_value_count(handle.get());
    for (int i = 0; i < count; ++i) {
        const char* name = nullptr;
        const char* value = nullptr;
        editorconfig_handle_get_name_value(handle.get(), i, &name, &value);
        if (!name || !value || std::string(name) != "end_of_line")
            continue;
        std::string lower(value);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Another value, such as "unset", is passed over and ends as "".
        if (lower == "lf" || lower == "crlf" || lower == "cr")
            return lower;
    }
    return std::string();
}
