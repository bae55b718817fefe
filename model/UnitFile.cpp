/*
 * Looks up a form's unit by listing the form's folder and comparing names without regard to case,
 * so a match does not depend on how the file system treats case. FindUnitBeside lists the folder
 * once and searches the same names for each extension; when listing fails it returns early with
 * the error set and both paths empty. The UTF-16 check works on text already in memory.
 */
#include "UnitFile.h"

#include "FolderFiles.h"
#include "FolderWalk.h"

#include <algorithm>

namespace {

// Where a path's last part starts: after its last separator ('\' also on
// Windows, and a drive's colon there).
std::size_t NameStart(const std::string& path)
{
#ifdef _WIN32
    const std::size_t cut = path.find_last_of("/\\:");
#else
    const std::size_t cut = path.rfind('/');
#endif
    return cut == std::string::npos ? 0 : cut + 1;
}

// The first of the names with Extension beside Form that is a regular file
// (links followed), as a path; empty when none is.
std::string FileBeside(const std::string& formPath, const std::vector<std::string>& names, std::string_view extension)
{
    const std::size_t nameStart = NameStart(formPath);
    const std::string folder = formPath.substr(0, nameStart);
    // Names differing only in case can all match; one that is not a regular file, such as a
    // folder, is passed over for the next.
    for (const std::string& name : NamesWithExtension(std::string_view(formPath).substr(nameStart), names, extension)) {
        std::string path = folder + name;
        if (LookAtPath(path).kind == PathKind::RegularFile)
            return path;
    }
    return {};
}

} // namespace

std::vector<std::string> NamesWithExtension(std::string_view formName, const std::vector<std::string>& names,
                                            std::string_view extension)
{
    const std::size_t dot = formName.rfind('.');
    // Only the last extension goes: "Main.Form.dfm" with ".pas" gives "Main.Form.pas". Without a
    // dot, npos makes substr take the whole name.
    std::string wanted(formName.substr(0, dot));
    wanted.append(extension);
    std::vector<std::string> found;
    for (const std::string& name : names) {
        if (SameNameAnyCase(name, wanted))
            found.push_back(name);
    }
    std::stable_partition(found.begin(), found.end(), [&](const std::string& name) { return name == wanted; });
    return found;
}

UnitFiles FindUnitBeside(const std::string& formPath)
{
    UnitFiles files;
    const std::size_t nameStart = NameStart(formPath);
    // A bare file name has no folder part, so the current folder is listed; FileBeside still
    // returns a bare name then.
    const std::string folderPath = nameStart == 0 ? std::string(".") : formPath.substr(0, nameStart);
    Handle folder;
    std::vector<std::string> names;
    files.systemError = OpenFolder(folderPath, folder);
    if (files.systemError == 0)
        files.systemError = NamesIn(folder, names);
    if (files.systemError != 0)
        return files;
    for (std::string_view extension : {".pas", ".pp", ".h"}) {
        files.unit = FileBeside(formPath, names, extension);
        if (!files.unit.empty())
            break;
    }
    files.language = LanguageOfUnitFile(files.unit);
    if (!files.unit.empty() && files.language == UnitLanguage::Cpp)
        files.source = FileBeside(formPath, names, ".cpp");
    return files;
}

bool IsUtf16Text(std::string_view text)
{
    if (text.size() < 2)
        return false;
    const std::string_view start = text.substr(0, 2);
    if (start == "\xFF\xFE" || start == "\xFE\xFF")
        return true;
    // Without a mark, exactly one byte of the first pair must be 0, and the second pair must have
    // its 0 at the same place: 'u' 0 'n' 0 passes, 'u' 0 0 'n' does not.
    return text.size() >= 4 && (text[0] == '\0') != (text[1] == '\0') && (text[2] == '\0') == (text[0] == '\0')
           && (text[3] == '\0') == (text[1] == '\0');
}

std::string Utf16UnitText()
{
    return "the unit is UTF-16 text, which Tessel does not read (it reads units in a single-byte encoding or UTF-8); "
           "it was left as it was";
}
