// The units that declare the standard classes of the VCL, the LCL and
// FireMonkey, for a unit whose form takes one of them: a small table of the
// classes forms hold most.
#pragma once

#include <string_view>

enum class ClassLibrary { Vcl, Lcl, Fmx, Other };

// The class library a form file is written for, by its extension (any
// case): .dfm the VCL, .lfm the LCL, .fmx FireMonkey; else Other.
ClassLibrary ClassLibraryOfForm(std::string_view formFileName);

// The unit that declares ClassName (any case) in Library: the VCL's and
// FireMonkey's with their namespace (Vcl.StdCtrls, FMX.Edit), the LCL's
// plain (StdCtrls). Empty when the table does not hold the class.
std::string_view StandardClassUnit(ClassLibrary library, std::string_view className);
