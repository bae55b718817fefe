// The forms of a project and how their classes descend from one another, as
// far as a removal from one form has to reach the others: a descendant form
// repeats an ancestor's object it changes as an "inherited" block, and a
// form that embeds a frame holds an "inline" block for it.
//
// The project is a folder with its subfolders: the one named, or the
// nearest folder upward from a form that holds a project file, or the
// form's own folder. Reading it costs each form's first lines (its root
// object's header) and its unit's interface part, where the form class is
// declared with its parent; whole forms are read only by the family walk,
// and only those it needs.
#pragma once

#include "FormLines.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// True for the names of the files that make a folder a project: *.dpr,
// *.dpk, *.dproj, *.lpi, *.lpr, *.cbproj, *.bpr (letters of any case).
bool IsProjectFileName(std::string_view name);

// What bounds the folder where a form's family is looked for.
enum class ProjectBound {
    Named,        // the user named the folder
    ProjectFile,  // the nearest folder upward that holds a project file
    Repository,   // none does up to the repository's root (it holds .git, .hg or .svn), the folder taken
    FormFolder,   // neither stands above the form: its own folder
    GivenFolder,  // neither does: the folder named to a command over paths that holds the form
};

struct ProjectLocation {
    std::string folder;  // relative to the current folder when the form was named so, else absolute
    ProjectBound bound = ProjectBound::Named;
    std::string mark;    // the project file or the repository's mark (".git") that bounds it
};

// Where the forms that inherit or embed the form's objects are looked for:
// the nearest folder upward from the form's folder (that one first) that
// holds a project file; without one up to the repository's root, that
// root; else the form's own folder, as written. A project file above the
// repository's root is not looked for: the repository holds the sources.
ProjectLocation LocateProject(const std::string& formPath);
// Its folder alone.
std::string FindProjectFolder(const std::string& formPath);

struct ProjectForm {
    std::string path;        // the form file, as the walk found it
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string unitPath;    // empty when no unit of the form's name stands beside it
    std::string rootName;    // the root object's name and class, as its header says
    std::string rootClass;
    ObjectKind rootKind = ObjectKind::Object;
    // The parent class the unit declares for the root class ("TBaseForm"
    // for "TForm2 = class(TBaseForm)"), without a unit name; empty when the
    // unit is missing or declares no such class.
    std::string parentClass;
    bool readable = true;    // the form's header could be read
    bool fileUnread = false; // the file itself could not be read: it may be any form of the family
};

class FormProject {
public:
    const std::string& Folder() const { return location_.folder; }
    const ProjectLocation& Location() const { return location_; }
    const std::vector<ProjectForm>& Forms() const { return forms_; }
    // Folders that could not be listed, and why (an errno value).
    struct UnreadFolder {
        std::string path;
        int systemError = 0;
    };
    const std::vector<UnreadFolder>& UnreadFolders() const { return unreadFolders_; }
    // The same as "FOLDER: reason".
    std::vector<std::string> Problems() const;

    // The forms whose root class is ClassName (letters of any case alike).
    std::vector<std::size_t> FormsOfClass(std::string_view className) const;
    // The forms whose unit declares ClassName as their root class's parent.
    std::vector<std::size_t> ChildrenOfClass(std::string_view className) const;
    // The form that is the file Path names (by the file, not the spelling).
    std::size_t FormOfFile(const std::string& path) const;
    static constexpr std::size_t NoForm = static_cast<std::size_t>(-1);

    // Reads the project in Folder (as named by the user).
    static FormProject Read(const std::string& folder);
    static FormProject Read(const ProjectLocation& location);

private:
    void Index();

    ProjectLocation location_;
    std::vector<ProjectForm> forms_;
    std::vector<UnreadFolder> unreadFolders_;
    std::unordered_map<std::string, std::vector<std::size_t>> byClass_;   // lower-case class -> forms
    std::unordered_map<std::string, std::vector<std::size_t>> byParent_;  // lower-case parent -> forms
};

// The parent class (without a unit name) that the unit at UnitPath declares
// for ClassName; empty when it can not be read or declares no such class.
std::string ParentClassInUnit(const std::string& unitPath, const std::string& className);

// The root object's header of a form's text (its first object line), or
// false when the text holds none in its first lines.
bool ReadRootHeader(std::string_view text, std::string& name, std::string& type, ObjectKind& kind);
