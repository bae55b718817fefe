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

// The nearest folder upward from the form's folder (that one first) that
// holds a project file, as an absolute path; the form's own folder, as
// written, when none does.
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
};

class FormProject {
public:
    const std::string& Folder() const { return folder_; }
    const std::vector<ProjectForm>& Forms() const { return forms_; }
    // Folders that could not be listed, as "FOLDER: reason".
    const std::vector<std::string>& Problems() const { return problems_; }

    // The forms whose root class is ClassName (letters of any case alike).
    std::vector<std::size_t> FormsOfClass(std::string_view className) const;
    // The forms whose unit declares ClassName as their root class's parent.
    std::vector<std::size_t> ChildrenOfClass(std::string_view className) const;
    // The form that is the file Path names (by the file, not the spelling).
    std::size_t FormOfFile(const std::string& path) const;
    static constexpr std::size_t NoForm = static_cast<std::size_t>(-1);

    // Reads the project in Folder.
    static FormProject Read(const std::string& folder);

private:
    void Index();

    std::string folder_;
    std::vector<ProjectForm> forms_;
    std::vector<std::string> problems_;
    std::unordered_map<std::string, std::vector<std::size_t>> byClass_;   // lower-case class -> forms
    std::unordered_map<std::string, std::vector<std::size_t>> byParent_;  // lower-case parent -> forms
};

// The parent class (without a unit name) that the unit at UnitPath declares
// for ClassName; empty when it can not be read or declares no such class.
std::string ParentClassInUnit(const std::string& unitPath, const std::string& className);

// The root object's header of a form's text (its first object line), or
// false when the text holds none in its first lines.
bool ReadRootHeader(std::string_view text, std::string& name, std::string& type, ObjectKind& kind);
