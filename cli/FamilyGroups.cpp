#include "FamilyGroups.h"

#include "BinaryForm.h"
#include "FamilyMessages.h"
#include "FileChunks.h"
#include "FileDiskTools.h"
#include "FormFile.h"
#include "InOrderWorkers.h"
#include "Outline.h"
#include "PathParts.h"
#include "QuotedPath.h"
#include "StrTools.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <new>
#include <numeric>
#include <optional>
#include <ostream>
#include <utility>

struct FamilyGroups::Project {
    explicit Project(const ProjectLocation& where) : forms(FormProject::Read(where)), reach(forms) {}
    FormProject forms;
    FamilyReach reach;
};

namespace {

// What a form's outline says of its chosen objects.
struct FormLook {
    bool reaches = false;    // one it declares (not the form itself) may live on in other forms
    bool inherited = false;  // one only repeats an object of another form
    std::string rootClass;
    std::optional<FileStamp> stamp;
};

// Thrown by a look that has seen what it needs.
struct LookedFarEnough {};

// An outline that keeps nothing but what the look needs: the forms are
// outlined again, whole, by their jobs. Told to, it stops at the first
// chosen object the form declares.
class LookingOutline : public Outline {
public:
    LookingOutline(const ObjectSelector& selector, FormLook& look, bool stopAtReach)
        : selector_(selector), look_(look), stopAtReach_(stopAtReach)
    {
    }

    void Clear() override
    {
        count_ = 0;
        look_.reaches = look_.inherited = false;
        look_.rootClass.clear();
    }
    Entry AddChild(Entry parent, const HeaderFacts& header, std::size_t) override
    {
        if (parent == NoEntry && count_ == 0)
            look_.rootClass = std::string(header.type);
        else if (selector_.Matches(header.name, header.type))
            (header.kind == ObjectKind::Inherited ? look_.inherited : look_.reaches) = true;
        if (stopAtReach_ && look_.reaches)
            throw LookedFarEnough();
        return static_cast<Entry>(count_++);
    }
    void FullExpand() override {}

private:
    const ObjectSelector& selector_;
    FormLook& look_;
    bool stopAtReach_;
    std::size_t count_ = 0;
};

// Whether the file may hold an inherited object: its text has the word
// "inherited" in any case, or it is not plain 8-bit text (a binary form
// flags such objects without the word).
bool MayHoldInherited(const std::string& fileName)
{
    constexpr std::string_view Word = "inherited";
    bool may = false;
    bool first = true;
    std::string carried;  // the end of the piece before, where the word may start
    const ReadStatus read = ReadFileInChunks(fileName, [&](std::string_view piece) {
        if (first && !piece.empty()) {
            first = false;
            const auto byte = static_cast<unsigned char>(piece[0]);
            if (byte == 0 || byte == 0xFE || byte == 0xFF || LooksLikeBinaryForm(piece.substr(0, 4)))
                may = true;
        }
        const std::string joined = carried + std::string(piece.substr(0, Word.size()));
        may = may || ContainsIgnoringCase(joined, Word) || ContainsIgnoringCase(piece, Word);
        carried = std::string(piece.substr(piece.size() - std::min(piece.size(), Word.size() - 1)));
        return !may;
    });
    return may || !read.ok();
}


// Most forms are far smaller than the reader's usual piece, which would be
// cleared for each of them.
constexpr std::size_t LookPieceSize = 1 << 16;
constexpr std::uint64_t LargeForm = 1 << 20;

FormLook Look(const std::string& fileName, const ObjectSelector& selector)
{
    FormLook look;
    // Known even for a form that can not be read: a family that reaches it
    // fails in one job with it.
    look.stamp = StampOf(fileName);
    std::size_t lineCount = 0;
    bool read = false;
    try {
        // A form whose text never says "inherited" has no inherited object:
        // its look may stop at the first chosen object it declares, which
        // most forms declare early on. The word is looked for far quicker
        // than a large form is outlined; in a small one, it is not worth a
        // second read.
        const bool large = look.stamp && look.stamp->size >= LargeForm;
        LookingOutline outline(selector, look, large && !MayHoldInherited(fileName));
        try {
            read = OutlineFormFile(fileName, outline, lineCount, LookPieceSize).ok();
        } catch (const LookedFarEnough&) {
            read = true;
        }
    } catch (const std::bad_alloc&) {
    }
    if (!read) {
        // The job says why.
        look.reaches = look.inherited = false;
        look.rootClass.clear();
    }
    return look;
}

using FileId = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

// Forms joined into groups, each named by one of them.
class Joins {
public:
    explicit Joins(std::size_t count) : parent_(count) { std::iota(parent_.begin(), parent_.end(), 0); }
    std::size_t Root(std::size_t i)
    {
        while (parent_[i] != i)
            i = parent_[i] = parent_[parent_[i]];
        return i;
    }
    void Join(std::size_t a, std::size_t b) { parent_[Root(a)] = Root(b); }

private:
    std::vector<std::size_t> parent_;
};

// Path is Folder or lies in it, as the walk from Folder names it.
bool HoldsPath(const std::string& folder, const std::string& path)
{
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || IsPathSeparator(folder.back()) || IsPathSeparator(path[folder.size()]);
}

// The folder named on the command line that holds Folder, the outermost
// of them; empty when none does.
std::string GivenFolderHolding(const std::string& folder, const std::vector<std::string>& paths)
{
    std::string holding;
    for (const std::string& path : paths) {
        if (HoldsPath(path, folder) && (holding.empty() || path.size() < holding.size()))
            holding = path;
    }
    return holding;
}

// Where the family of a form the walk found in Folder is looked for: as
// for one form, but where nothing bounds it above the form, in the folder
// named that holds it. Every form there is in the run: an ancestor and its
// descendants in folders side by side are planned together.
ProjectLocation ProjectOfForm(const std::string& form, const std::string& folder, const std::vector<std::string>& paths)
{
    ProjectLocation where = LocateProject(form);
    if (where.bound != ProjectBound::FormFolder)
        return where;
    const std::string given = GivenFolderHolding(folder, paths);
    if (!given.empty())
        where = {given, ProjectBound::GivenFolder, std::string()};
    return where;
}

// A form that clears inherited blocks, whose ancestor form this run clears
// too but whose project does not hold: the ancestor's removal can not
// reach it, and a block of it that repeats a removed object is kept.
void WarnOfAncestorsOutside(const std::vector<std::string>& files, const std::vector<FormLook>& looks,
                            const std::vector<const FormProject*>& projectOf, std::ostream& err)
{
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!looks[i].inherited || !projectOf[i])
            continue;
        const FormProject& project = *projectOf[i];
        const std::size_t self = project.FormOfFile(files[i]);
        if (self == FormProject::NoForm)
            continue;
        const std::string& parent = project.Forms()[self].parentClass;
        if (parent.empty() || !project.FormsOfClass(parent).empty())
            continue;
        for (std::size_t j = 0; j < files.size(); ++j) {
            if (j != i && projectOf[j] != projectOf[i] && SameIgnoringCase(looks[j].rootClass, parent)) {
                err << QuotedPath(files[i]) << ": warning: its ancestor " << QuotedPath(files[j]) << " (" << parent
                    << ") is cleared too but lies outside " << QuotedPath(project.Folder())
                    << ", where this form's family was looked for: a block of it that repeats an object removed there "
                       "stays (name a project that holds both with --project DIR)\n";
                break;
            }
        }
    }
}

} // namespace

std::string ProjectSearchLine(const ProjectLocation& where, std::size_t forms)
{
    ProjectLocation shown = where;
    shown.folder = QuotedPath(where.folder);
    std::string line = "tessel-cli: note: " + ProjectSearchText(shown, forms);
    if (where.bound == ProjectBound::FormFolder)
        line += " (name the project with --project DIR)";
    return line + ".\n";
}

FamilyGroups::~FamilyGroups() = default;


FamilyGroups::FamilyGroups(const std::vector<std::string>& files, const ProjectRequest& request, unsigned workers,
                           std::ostream& err)
{
    std::vector<FormLook> looks(files.size());
    RunInOrder<FormLook>(files.size(), workers, [&](std::size_t i) { return Look(files[i], request.selector); },
                         [&](std::size_t i, const FormLook& look) { looks[i] = look; });

    // The project of each form that needs one, each read once.
    std::map<std::string, Project*> byFolder;
    std::map<std::string, ProjectLocation> folderOfForms;  // a form's folder -> its project's
    std::vector<Project*> projectOf(files.size(), nullptr);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!looks[i].reaches && !looks[i].inherited)
            continue;
        ProjectLocation where{request.project.value_or(std::string()), ProjectBound::Named, std::string()};
        if (!request.project) {
            const std::string own = FolderOfPath(files[i]);
            auto known = folderOfForms.find(own);
            if (known == folderOfForms.end())
                known = folderOfForms.emplace(own, ProjectOfForm(files[i], own, request.paths)).first;
            where = known->second;
        }
        Project*& project = byFolder[where.folder];
        if (!project) {
            projects_.push_back(std::make_unique<Project>(where));
            project = projects_.back().get();
            err << ProjectSearchLine(where, project->forms.Forms().size());
        }
        projectOf[i] = project;
    }

    std::vector<const FormProject*> projectsOf;
    for (const Project* project : projectOf)
        projectsOf.push_back(project ? &project->forms : nullptr);
    WarnOfAncestorsOutside(files, looks, projectsOf, err);

    // A form joins every form of the paths its removal may reach, and every
    // other form that reaches one it reaches.
    std::map<FileId, std::size_t> walked;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (looks[i].stamp)
            walked.emplace(FileId{looks[i].stamp->device, looks[i].stamp->inode}, i);
    }
    Joins joins(files.size());
    std::map<FileId, std::size_t> claimed;
    std::vector<bool> family(files.size(), false);
    for (std::size_t i = 0; i < files.size(); ++i) {
        family[i] = looks[i].inherited;
        if (!looks[i].reaches || !projectOf[i])
            continue;
        const FormProject& project = projectOf[i]->forms;
        for (std::size_t form : projectOf[i]->reach.From(looks[i].rootClass)) {
            family[i] = true;
            const FileId id{project.Forms()[form].device, project.Forms()[form].inode};
            if (const auto there = walked.find(id); there != walked.end())
                joins.Join(i, there->second);
            if (const auto other = claimed.emplace(id, i); !other.second)
                joins.Join(i, other.first->second);
        }
    }

    std::map<std::size_t, std::size_t> groupOfRoot;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::size_t root = joins.Root(i);
        auto group = groupOfRoot.find(root);
        if (group == groupOfRoot.end()) {
            group = groupOfRoot.emplace(root, groups_.size()).first;
            groups_.emplace_back();
        }
        FormGroup& formGroup = groups_[group->second];
        formGroup.files.push_back(i);
        // Projects of a group hold the forms it shares: the larger holds the other.
        if (family[i] && projectOf[i]
            && (!formGroup.project || projectOf[i]->forms.Forms().size() > formGroup.project->Forms().size())) {
            formGroup.project = &projectOf[i]->forms;
            formGroup.inlineUses = projectOf[i]->reach.InlineUsesRead() ? &projectOf[i]->reach.InlineUses() : nullptr;
        }
    }
}
