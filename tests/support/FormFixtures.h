// Small form files shared by the model tests.
#pragma once

#include "Outline.h"

#include <string>
#include <string_view>

// The form of the worked example: Form1 holds Panel1 (holding Button1) and
// ListView1 with a two-item column collection. Lines are joined with Break.
std::string WorkedExample(std::string_view lineBreak = "\r\n");

// Lines joined with CR LF, one after each.
std::string Form(std::initializer_list<std::string_view> lines);

// The outline as the command line prints it: a label per line, two spaces
// of indentation per level.
std::string Indented(const MemoryOutline& outline);
