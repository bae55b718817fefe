// Finding the unit beside a form: .pas, .pp, then .h, letters of any case
// alike; for a C++Builder header the .cpp too.
#include "TempDir.h"
#include "UnitFile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Each form number is one situation: Form1 has a .pas and a .h, Form2 a .pp and a .h, Form3 a
// header with its source, Form4 a folder in the way, Form5 a source alone.
TEST(UnitFile, FindsTheUnitBesideTheFormInOrderOfExtensions)
{
    TempDir dir;
    for (const char* name : {"Form1.dfm", "form1.PAS", "Form1.h", "Form2.lfm", "Form2.h", "Form2.pp", "Form3.dfm",
                             "FORM3.H", "form3.cpp", "Form4.dfm", "Form4.h", "Form5.dfm", "Form5.cpp"})
        dir.Write(name, "");
    // The folder has the name that would win by extension, so the search must look at what it
    // found and go on to Form4.h.
    std::filesystem::create_directory(FsPath(dir.Path("Form4.pas")));

    const UnitFiles pascal = FindUnitBeside(dir.Path("Form1.dfm"));
    EXPECT_EQ(pascal.unit, dir.Path("form1.PAS"));
    EXPECT_EQ(pascal.language, UnitLanguage::Pascal);
    EXPECT_EQ(pascal.source, "");
    EXPECT_EQ(FindUnitBeside(dir.Path("Form2.lfm")).unit, dir.Path("Form2.pp"));

    const UnitFiles cpp = FindUnitBeside(dir.Path("Form3.dfm"));
    EXPECT_EQ(cpp.unit, dir.Path("FORM3.H"));
    EXPECT_EQ(cpp.language, UnitLanguage::Cpp);
    EXPECT_EQ(cpp.source, dir.Path("form3.cpp"));

    EXPECT_EQ(FindUnitBeside(dir.Path("Form4.dfm")).unit, dir.Path("Form4.h")) << "a folder is no unit";
    const UnitFiles none = FindUnitBeside(dir.Path("Form5.dfm"));
    EXPECT_EQ(none.unit, "");
    EXPECT_EQ(none.source, "") << "a .cpp without a header is no unit";
    // Finding nothing is an ordinary answer with no error code. A folder that cannot be read is
    // reported through systemError instead.
    EXPECT_EQ(none.systemError, 0);
    EXPECT_NE(FindUnitBeside(dir.Path("missing/Form6.dfm")).systemError, 0);
}

// Where several names differ only in case, the form's own spelling comes first and the others keep
// their order in the list. Unit1.pas.bak ends in another extension and is left out.
TEST(UnitFile, PrefersTheNameInTheFormsOwnCase)
{
    const std::vector<std::string> names{"UNIT1.PAS", "Unit1.dfm", "Unit1.pas", "unit1.pas", "Unit1.pas.bak"};
    EXPECT_EQ(NamesWithExtension("Unit1.dfm", names, ".pas"), (std::vector<std::string>{"Unit1.pas", "UNIT1.PAS", "unit1.pas"}));
    EXPECT_EQ(NamesWithExtension("unit1.DFM", names, ".pas"), (std::vector<std::string>{"unit1.pas", "UNIT1.PAS", "Unit1.pas"}));
}

} // namespace
