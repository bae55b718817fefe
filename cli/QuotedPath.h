// A path as tessel-cli prints it. A name may hold any byte but "/" and 0:
// printed as it is, a line break in it would start a line of its own that
// reads like another file's, and blanks at its ends would not show.
#pragma once

#include <string>
#include <string_view>

// Path as it is, or, when it holds a control character, starts or ends with
// a blank or starts with a double quote, between double quotes with C
// escapes, as git quotes such names: "x.dfm\nfake.dfm". Bytes beyond ASCII
// stay as they are.
std::string QuotedPath(std::string_view path);
