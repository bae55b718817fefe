// The sentences the window and tessel-cli show for what the model reports.
// The model reports kinds and places; the words are made here, once.
#pragma once

#include "BinaryForm.h"
#include "BlockScan.h"
#include "FormFile.h"
#include "Removal.h"

#include <cstddef>
#include <string>
#include <string_view>

// The sentence shown for a failed read. A missing or blank file keeps its
// long-standing sentence, which names no file; every other names FileName.
std::string LoadFailureMessage(const std::string& fileName, const LoadStatus& status);

// What is wrong with a layout, without its place.
std::string LayoutProblemText(const LayoutProblem& problem);

// The sentence shown for a file that was read but holds no form: not one
// line opens an object.
std::string NoFormMessage(const std::string& fileName);

// The sentence shown when clearing an object was refused.
std::string ClearFailureMessage(const ClearResult& result);

// How an object is named wherever one is printed: by its name, or, when it
// has none, as "the CLASS at line N" (its header line, from 1).
std::string ObjectMention(std::string_view name, std::string_view type, std::size_t line);

// The sentence of a warning after a removal, without its file and line.
std::string RemovalWarningText(const RemovalWarning& warning);

// What makes a binary form unreadable, with its byte offset ("an unknown
// value type at byte 1234"), to follow a file name.
std::string BinaryFailureText(const BinaryFormStatus& status);

// What makes a text impossible to save as a binary form, with its line.
std::string TextFailureText(const TextFormStatus& status);

// The sentence shown when a form read as binary can not be saved as binary.
std::string BinarySaveFailureMessage(const std::string& fileName, const TextFormStatus& status);
