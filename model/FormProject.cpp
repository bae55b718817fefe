/*
 * Finds the folder that bounds a form's project and lists the forms in it with their root objects,
 * units and parent classes. LocateProject climbs from the form's folder until it meets a project
 * file or a repository mark. FormProject::Read walks a folder, sorts the files, pairs forms with
 * units by path stem, reads each root header and looks up that class's parent in the unit. Index
 * then builds the tables behind FormsOfClass and ChildrenOfClass; they hold positions in forms_,
 * so that list must be complete and in its final order first.
 */
#include "FormProject.h"

#include "BinaryForm.h"
#include "FileDiskTools.h"
#include "FolderFiles.h"
#include "FolderWalk.h"
#include "FormFile.h"
#include "PathParts.h"
#include "StrTools.h"
#include "UnitScanner.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <optional>

namespace {

// Where the last separator of a path stands ('\\' too on Windows).
std::size_t LastSeparator(std::string_view path)
{
#ifdef _WIN32
    return path.find_last_of("/\\");
#else
    return path.rfind('/');
#endif
}

// The folder above Folder (an absolute path), or empty at the top.
std::string FolderAbove(const std::string& folder)
{
    const std::size_t up = LastSeparator(folder);
    if (up == std::string::npos || up + 1 == folder.size())
        return {};  // "/", or a drive's "C:\"
    // The separator is kept at the top, since "" or "C:" would not name the root: "/home" gives
    // "/" and "C:\app" gives "C:\", but "/home/app" gives "/home".
    const bool top = up == 0 || (up == 2 && folder[1] == ':');
    return folder.substr(0, top ? up + 1 : up);
}

bool HasEnding(std::string_view name, std::string_view ending)
{
    return name.size() >= ending.size() && SameIgnoringCase(name.substr(name.size() - ending.size()), ending);
}

bool EndsWithAny(std::string_view name, std::initializer_list<std::string_view> endings)
{
    return std::any_of(endings.begin(), endings.end(),
                       [&](std::string_view ending) { return HasEnding(name, ending); });
}

bool IsFormName(std::string_view name)
{
    return EndsWithAny(name, {".dfm", ".lfm", ".fmx", ".xfm"});
}

// The units a form may have, the one tried first first.
constexpr std::string_view UnitEndings[] = {".pas", ".pp", ".h"};

// Keep this list the same as UnitEndings: an ending found only here would rank behind all the
// others in EndingRank.
bool IsUnitName(std::string_view name)
{
    return EndsWithAny(name, {".pas", ".pp", ".h"});
}

std::string Lower(std::string_view s)
{
    std::string lower(s);
    for (char& c : lower)
        c = LowerAscii(c);
    return lower;
}

// A path without its extension, in lower case: a form and its unit share it.
std::string StemKey(std::string_view path)
{
    const std::size_t slash = LastSeparator(path);
    const std::size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder, so "v1.2/Main" loses nothing.
    // "Forms/Main.dfm" and "forms/main.PAS" both give "forms/main".
    return Lower(dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) ? path
                                                                                                 : path.substr(0, dot));
}

std::size_t EndingRank(std::string_view path)
{
    for (std::size_t i = 0; i < std::size(UnitEndings); ++i) {
        if (HasEnding(path, UnitEndings[i]))
            return i;
    }
    return std::size(UnitEndings);
}

// The unit of each stem: .pas before .pp before .h, the name in the form's
// own case among equals being a matter the walk's order decides.
std::unordered_map<std::string, std::string> UnitsByStem(const std::vector<WalkedFile>& files)
{
    std::unordered_map<std::string, std::string> units;
    for (const WalkedFile& file : files) {
        if (!IsUnitName(file.path))
            continue;
        // A new stem gets an empty entry, which the next test takes as free. A later file replaces
        // the unit only with a lower rank, so among equals the first in the list stays.
        std::string& unit = units[StemKey(file.path)];
        if (unit.empty() || EndingRank(file.path) < EndingRank(unit))
            unit = file.path;
    }
    return units;
}

// A Pascal unit declares its classes in its interface part: what follows
// "implementation" is never read.
std::string_view InterfacePart(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = Trim(text.substr(at, end - at));
        // The word must stand whole at the line's start, in any case: "Implementation" ends the
        // part, "ImplementationDate: TDateTime;" does not, as the byte after the 14 letters goes
        // on with the name.
        if (line.size() >= 14 && SameIgnoringCase(line.substr(0, 14), "implementation")
            && (line.size() == 14 || !IsIdentifierByte(line[14])))
            return text.substr(0, at);
        at = end + 1;
    }
    return text;
}

} // namespace

// An empty result means that no parent is known: no unit or class name was given, the unit can not
// be read, or the scan does not find the class in it. Index leaves such a form out of byParent_.
std::string ParentClassInUnit(const std::string& unitPath, const std::string& className)
{
    std::string text;
    if (unitPath.empty() || className.empty() || !ReadFileToStr(unitPath, text))
        return {};
    const UnitLanguage language = LanguageOfUnitFile(unitPath);
    const std::string_view scanned = language == UnitLanguage::Pascal ? InterfacePart(text) : std::string_view(text);
    const UnitScan scan = ScanUnit(scanned, language, className);
    return scan.classFound ? std::string(TypeBaseName(scan.formClass.parent)) : std::string();
}

namespace {

// A text form names its root object on its first object line, which the
// designer writes first; a binary form is read whole, as it is rare.
bool ReadRootOf(const std::string& path, ProjectForm& form)
{
    constexpr long long HeadSize = 4096;
    std::string head;
    // A failed read counts only when it brought no bytes; whatever did arrive may already hold the
    // header.
    if (!ReadFileToStr(path, head, HeadSize) && head.empty()) {
        form.fileUnread = true;
        return false;
    }
    if (LooksLikeBinaryForm(head)) {
        std::string text;
        if (!ReadFormFile(path, text).ok())
            return false;
        head = std::move(text);
    }
    return ReadRootHeader(head, form.rootName, form.rootClass, form.rootKind);
}

} // namespace

// Only blank lines may come before the header; any other line ends the search with false, so a
// text that is no form is not searched to its end. Name, type and kind are written only on
// success, as copies of their own, because ReadRootOf drops the text they were read from.
bool ReadRootHeader(std::string_view text, std::string& name, std::string& type, ObjectKind& kind)
{
    text = SkipByteOrderMark(text);
    while (!text.empty()) {
        std::string_view line;
        CutFirstLine(text, line);
        const LineKind lineKind = ClassifyLine(line);
        if (lineKind == LineKind::Opener) {
            const HeaderFacts facts = SplitHeader(Trim(line));
            name = std::string(facts.name);
            type = std::string(facts.type);
            kind = facts.kind;
            return true;
        }
        if (lineKind != LineKind::Empty)
            return false;
    }
    return false;
}

bool IsProjectFileName(std::string_view name)
{
    return EndsWithAny(name, {".dpr", ".dpk", ".dproj", ".lpi", ".lpr", ".cbproj", ".bpr"});
}

namespace {

bool IsAbsolutePath(const std::string& path)
{
#ifdef _WIN32
    if (path.size() >= 2 && path[1] == ':')
        return true;
#endif
    return !path.empty() && IsPathSeparator(path[0]);
}

// Empty names are dropped, so a leading, doubled or trailing separator leaves no trace:
// "/home//app/" gives home and app. The root "/" gives an empty list.
std::vector<std::string> PathNames(const std::string& path)
{
    std::vector<std::string> names;
    std::string name;
    for (char c : path) {
        if (!IsPathSeparator(c)) {
            name += c;
        } else if (!name.empty()) {
            names.push_back(std::move(name));
            name.clear();
        }
    }
    if (!name.empty())
        names.push_back(std::move(name));
    return names;
}

// The way from the folder of names From to the path of names To: "." for
// the folder itself, "a/b" below it, "../.." above it.
std::string WayFrom(const std::vector<std::string>& from, const std::vector<std::string>& to)
{
    // From {home, app, forms} to {home, lib}, one name is shared, two are climbed out of and one
    // is entered: "../../lib".
    std::size_t shared = 0;
    while (shared < from.size() && shared < to.size() && from[shared] == to[shared])
        ++shared;
    std::string way;
    for (std::size_t i = shared; i < from.size(); ++i)
        way += way.empty() ? ".." : "/..";
    for (std::size_t i = shared; i < to.size(); ++i)
        way += (way.empty() ? "" : "/") + to[i];
    return way.empty() ? std::string(".") : way;
}

// Folder (an absolute path) as seen from the current folder; absolute when
// they share no folder.
std::string RelativeToCurrent(const std::string& folder)
{
    const std::vector<std::string> current = PathNames(ResolvedPath("."));
    const std::vector<std::string> to = PathNames(folder);
    if (current.empty() || to.empty() || current[0] != to[0])
        return folder;
    return WayFrom(current, to);
}

// The files a walk from a folder above the current one found, named the
// shortest way: "Base.dfm", not "../../app/forms/Base.dfm", from app/forms.
void ShortenWaysUp(std::vector<WalkedFile>& files)
{
    const std::vector<std::string> current = PathNames(ResolvedPath("."));
    if (current.empty())
        return;
    for (WalkedFile& file : files) {
        // The path is replayed on the current folder's names: in /home/app/forms,
        // "../../app/forms/Base.dfm" climbs to /home, comes down again and ends as "Base.dfm".
        std::vector<std::string> names = current;
        bool aboveTop = false;
        for (std::string& name : PathNames(file.path)) {
            if (name != ".." && name != ".")
                names.push_back(std::move(name));
            else if (name == ".." && !(aboveTop = names.empty()))
                names.pop_back();
        }
        if (!aboveTop)
            file.path = WayFrom(current, names);
    }
}

constexpr std::string_view RepositoryMarks[] = {".git", ".hg", ".svn"};

} // namespace

// The nearest folder with either sign wins, and within one folder a project file goes before a
// repository mark. So a .git beside the form hides a .dproj one folder up. When no folder up to
// the top has a sign, the form's own folder is the answer.
ProjectLocation LocateProject(const std::string& formPath)
{
    const std::size_t slash = LastSeparator(formPath);
    // The added 1 keeps the slash of a form in the root: "/Main.dfm" gives "/", while
    // "forms/Main.dfm" gives "forms".
    const std::string ownFolder = slash == std::string::npos ? std::string(".") : formPath.substr(0, slash + (slash == 0));
    // The answer follows the way the form was named: an absolute path gives an absolute folder, a
    // relative one a folder seen from the current one where they share a first name.
    const auto asNamed = [&](const std::string& folder) {
        return IsAbsolutePath(formPath) ? folder : RelativeToCurrent(folder);
    };
    for (std::string folder = ResolvedPath(ownFolder); !folder.empty(); folder = FolderAbove(folder)) {
        Handle handle;
        std::vector<std::string> names;
        // A folder that can not be opened or listed is passed over, and the climb goes on above
        // it.
        if (OpenFolder(folder, handle) != 0 || NamesIn(handle, names) != 0)
            continue;
        // The binary_search below needs this order, and it makes the choice among several project
        // files the same on every run.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            if (IsProjectFileName(name))
                return {asNamed(folder), ProjectBound::ProjectFile, name};
        }
        for (std::string_view mark : RepositoryMarks) {
            if (std::binary_search(names.begin(), names.end(), std::string(mark)))
                return {asNamed(folder), ProjectBound::Repository, std::string(mark)};
        }
    }
    return {ownFolder, ProjectBound::FormFolder, std::string()};
}

std::string FindProjectFolder(const std::string& formPath)
{
    return LocateProject(formPath).folder;
}

std::vector<std::string> FormProject::Problems() const
{
    std::vector<std::string> problems;
    for (const UnreadFolder& folder : unreadFolders_)
        problems.push_back(folder.path + ": " + ErrorText(folder.systemError));
    return problems;
}

std::vector<std::size_t> FormProject::FormsOfClass(std::string_view className) const
{
    const auto found = byClass_.find(Lower(className));
    return found == byClass_.end() ? std::vector<std::size_t>() : found->second;
}

std::vector<std::size_t> FormProject::ChildrenOfClass(std::string_view className) const
{
    const auto found = byParent_.find(Lower(className));
    return found == byParent_.end() ? std::vector<std::size_t>() : found->second;
}

// Compares device and inode instead of paths, so another spelling of the same path finds the form
// too. A file that gives no stamp now gives NoForm.
std::size_t FormProject::FormOfFile(const std::string& path) const
{
    const std::optional<FileStamp> stamp = StampOf(path);
    if (!stamp)
        return NoForm;
    for (std::size_t i = 0; i < forms_.size(); ++i) {
        if (forms_[i].device == stamp->device && forms_[i].inode == stamp->inode)
            return i;
    }
    return NoForm;
}

// Run it once per project: it appends, so a second run would list each form twice. Each list keeps
// the order of forms_. A form without a root class or parent class stays out of that table, or all
// such forms would meet under the empty name.
void FormProject::Index()
{
    for (std::size_t i = 0; i < forms_.size(); ++i) {
        const ProjectForm& form = forms_[i];
        if (!form.rootClass.empty())
            byClass_[Lower(form.rootClass)].push_back(i);
        if (!form.parentClass.empty())
            byParent_[Lower(form.parentClass)].push_back(i);
    }
}

FormProject FormProject::Read(const std::string& folder)
{
    return Read(ProjectLocation{folder, ProjectBound::Named, std::string()});
}

FormProject FormProject::Read(const ProjectLocation& location)
{
    FormProject project;
    project.location_ = location;
    const std::string& folder = location.folder;
    std::vector<WalkedFile> files;
    std::vector<WalkProblem> problems;
    WalkFolder(folder, [](std::string_view name) { return IsFormName(name) || IsUnitName(name); }, files, problems);
    for (WalkProblem& problem : problems)
        project.unreadFolders_.push_back({std::move(problem.path), problem.systemError});
    // A project found above the current folder, named from it.
    if (folder.rfind("..", 0) == 0)
        ShortenWaysUp(files);
    // The walk's order is the system's: sorted, every run finds the same.
    std::sort(files.begin(), files.end(), [](const WalkedFile& a, const WalkedFile& b) { return a.path < b.path; });
    // A project named "." lists its forms by their paths inside it.
    if (folder == ".") {
        for (WalkedFile& file : files) {
            if (file.path.size() > 2 && file.path[0] == '.' && LastSeparator(file.path.substr(0, 2)) == 1)
                file.path.erase(0, 2);
        }
    }
    // Made only once the paths have their final shape: stems taken before the renaming above would
    // not match those of the forms below.
    const std::unordered_map<std::string, std::string> units = UnitsByStem(files);
    for (const WalkedFile& file : files) {
        if (!IsFormName(file.path))
            continue;
        ProjectForm form;
        form.path = file.path;
        form.device = file.device;
        form.inode = file.inode;
        if (const auto unit = units.find(StemKey(file.path)); unit != units.end())
            form.unitPath = unit->second;
        // Goes before the parent lookup, which needs the rootClass it fills in. A form whose root
        // can not be read stays in the list, with readable false.
        form.readable = ReadRootOf(file.path, form);
        form.parentClass = ParentClassInUnit(form.unitPath, form.rootClass);
        project.forms_.push_back(std::move(form));
    }
    project.Index();
    return project;
}
