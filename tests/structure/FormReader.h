// A strict reader of text form files into their tree of objects, for tests.
// It knows the grammar of the format (headers, properties with values over
// several lines, collections of items, string lists, binary data) and reads
// it with a recursive descent of its own, so that it can judge what the
// block scan leaves behind without sharing any of its rules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct FormObject {
    std::size_t line = 0;                 // 1-based line of the header
    std::string header;                   // the header line as written
    std::string name;                     // empty for an unnamed object
    std::string type;
    std::vector<std::string> properties;  // each as written, its lines joined by "\n"
    std::vector<FormObject> children;

    bool operator==(const FormObject& other) const;
    bool operator!=(const FormObject& other) const { return !(*this == other); }
};

struct FormTree {
    std::vector<FormObject> roots;
    std::string error;                    // empty when the text is a well-formed form
    std::size_t errorLine = 0;

    bool ok() const { return error.empty(); }
};

FormTree ReadForm(std::string_view text);

// Objects in the order their headers stand in the text.
std::vector<const FormObject*> Preorder(const FormTree& tree);

// The tree with the object whose header stands on Line taken out and its
// children put in its place among its parent's children.
FormTree WithoutObject(const FormTree& tree, std::size_t line);

// The tree as indented text, for failure messages.
std::string Dump(const FormTree& tree);
