/*
 * Checks how ReplaceClassesInUnit rewrites a form's unit when fields change class, on source held
 * in strings, so no file is touched. Each test fills a UnitReplacementRequest with the fields to
 * retype, the classes to look for and the unit to add, then compares the new text and the reported
 * lines. The choice of a unit for a new class is driven by a table, where one builder makes both
 * the input and the expected text.
 */
#include "UnitClassReplacement.h"

#include <gtest/gtest.h>

namespace {

const std::string PascalUnit =
    "unit Unit1;\r\n"
    "\r\n"
    "interface\r\n"
    "\r\n"
    "uses\r\n"
    "  Vcl.Forms, Vcl.Buttons, cxTextEdit;\r\n"
    "\r\n"
    "type\r\n"
    "  TForm1 = class(TForm)\r\n"
    "    Edit1, Edit2: TcxTextEdit;\r\n"
    "    Btn: TBitBtn;\r\n"
    "  end;\r\n"
    "\r\n"
    "implementation\r\n"
    "\r\n"
    "procedure X;\r\n"
    "begin\r\n"
    "  TcxTextEdit(Edit2).Clear; { TcxTextEdit in a comment }\r\n"
    "end;\r\n"
    "\r\n"
    "end.\r\n";

TEST(UnitClassReplacement, PascalFieldsRetypedUnitAddedUsesLeftNamed)
{
    UnitReplacementRequest request;
    request.formClass = "TForm1";
    // edit1 differs in case from the unit's Edit1, yet the field must be found and keep the unit's
    // spelling in the result.
    request.retypes = {{"edit1", "TEdit"}, {"Btn", "TButton"}};
    request.oldClasses = {"TcxTextEdit", "TBitBtn"};
    request.goneClasses = {"TBitBtn"};
    request.addUnit = "Vcl.StdCtrls";
    const UnitReplacement result = ReplaceClassesInUnit(PascalUnit, UnitLanguage::Pascal, request);
    ASSERT_TRUE(result.classFound);
    // Only Edit1 leaves the shared declaration: Edit2 keeps the old one and Edit1 gets a line of
    // its own below it, so the text grows by one line.
    EXPECT_EQ(result.text.substr(0, result.text.find("implementation")),
              "unit Unit1;\r\n"
              "\r\n"
              "interface\r\n"
              "\r\n"
              "uses\r\n"
              "  Vcl.Forms, Vcl.Buttons, cxTextEdit, Vcl.StdCtrls;\r\n"
              "\r\n"
              "type\r\n"
              "  TForm1 = class(TForm)\r\n"
              "    Edit2: TcxTextEdit;\r\n"
              "    Edit1: TEdit;\r\n"
              "    Btn: TButton;\r\n"
              "  end;\r\n"
              "\r\n");
    EXPECT_FALSE(result.added.empty());
    // Edit2's declaration and the cast remain; the comment is no use.
    ASSERT_EQ(result.remainingUses.size(), 2u);
    EXPECT_EQ(result.remainingUses[0].line, 10u);
    // Lines count in the new text: the line gained by splitting the declaration moves the cast
    // from 18 to 19.
    EXPECT_EQ(result.remainingUses[1].line, 19u);
    // No unit is named after TBitBtn: the warning can not name one.
    ASSERT_EQ(result.mayBeUnneeded.size(), 1u);
    EXPECT_EQ(result.mayBeUnneeded[0].unit, "");
    EXPECT_EQ(result.mayBeUnneeded[0].forClass, "TBitBtn");

    // A unit already there is not added again; a gone class's own unit is named.
    request.retypes = {{"Edit1", "TEdit"}, {"Edit2", "TEdit"}};
    request.goneClasses = {"TcxTextEdit"};
    request.addUnit = "StdCtrls";
    // Cutting at the procedure drops the cast, and the added end. closes the unit again. With both
    // edits retyped, no TcxTextEdit is left in the code.
    const std::string noCast = PascalUnit.substr(0, PascalUnit.find("procedure")) + "end.\r\n";
    const UnitReplacement again = ReplaceClassesInUnit(noCast, UnitLanguage::Pascal, request);
    EXPECT_FALSE(again.added.empty());
    request.addUnit = "Vcl.Forms";
    const UnitReplacement present = ReplaceClassesInUnit(noCast, UnitLanguage::Pascal, request);
    EXPECT_TRUE(present.added.empty());
    ASSERT_EQ(present.mayBeUnneeded.size(), 1u);
    EXPECT_EQ(present.mayBeUnneeded[0].unit, "cxTextEdit");
    EXPECT_EQ(present.mayBeUnneeded[0].line, 6u);

    // A unit that never named the gone class, nor a unit of it, hears nothing of it.
    request.retypes = {};
    request.goneClasses = {"TJvLabel"};
    EXPECT_TRUE(ReplaceClassesInUnit(noCast, UnitLanguage::Pascal, request).mayBeUnneeded.empty());
}

TEST(UnitClassReplacement, InterfaceWithoutUsesGetsOne)
{
    const std::string unit = "unit U;\ninterface\ntype\n  TF = class(TForm)\n    B: TBitBtn;\n  end;\nimplementation\nend.\n";
    // The members are set by position: form class, retypes, old classes, gone classes, unit to
    // add.
    UnitReplacementRequest request{"TF", {{"B", "TButton"}}, {"TBitBtn"}, {}, "StdCtrls"};
    EXPECT_EQ(ReplaceClassesInUnit(unit, UnitLanguage::Pascal, request).text,
              "unit U;\ninterface\n\nuses\n  StdCtrls;\ntype\n  TF = class(TForm)\n    B: TButton;\n  end;\nimplementation\nend.\n");
}

TEST(UnitClassReplacement, CppFieldsRetypedAndIncludeAdded)
{
    const std::string header =
        "#ifndef Unit1H\n"
        "#define Unit1H\n"
        "#include <Classes.hpp>\n"
        "#include \"cxTextEdit.hpp\"\n"
        "class TForm1 : public TForm\n"
        "{\n"
        "__published:\n"
        "    TcxTextEdit *Edit1;\n"
        "};\n"
        "#endif\n";
    UnitReplacementRequest request{"TForm1", {{"Edit1", "TEdit"}}, {"TcxTextEdit"}, {"TcxTextEdit"}, "StdCtrls"};
    const UnitReplacement result = ReplaceClassesInUnit(header, UnitLanguage::Cpp, request);
    // The unit name becomes a quoted include with .hpp after the last existing one. The include of
    // cxTextEdit stays: it is only reported as perhaps unneeded.
    EXPECT_EQ(result.text,
              "#ifndef Unit1H\n"
              "#define Unit1H\n"
              "#include <Classes.hpp>\n"
              "#include \"cxTextEdit.hpp\"\n"
              "#include \"StdCtrls.hpp\"\n"
              "class TForm1 : public TForm\n"
              "{\n"
              "__published:\n"
              "    TEdit *Edit1;\n"
              "};\n"
              "#endif\n");
    EXPECT_TRUE(result.remainingUses.empty());
    ASSERT_EQ(result.mayBeUnneeded.size(), 1u);
    EXPECT_EQ(result.mayBeUnneeded[0].unit, "cxTextEdit");
    EXPECT_EQ(ClassUsesIn("void f() { TcxTextEdit *e = 0; }", UnitLanguage::Cpp, {"TcxTextEdit"}).size(), 1u);
}

// uses and usesAfter are whole lines with their breaks, since ButtonUnit joins them straight to
// the next line. Equal texts mean that no unit may be added.
struct NewClassUnitCase {
    const char* what;
    UnitLanguage language;
    ClassLibrary library;
    // Empty leaves the unit to be chosen from the new class and the library; a name here takes
    // precedence.
    std::string addUnit;
    std::string uses;      // the unit's uses clause (C++: its #include lines)
    std::string newClass;  // Btn: TBitBtn becomes it
    std::string usesAfter;
    const char* told;      // "UNIT@LINE" added, or "?CLASS@LINE" not named
};

// A unit of Lazarus, Delphi or C++Builder whose field Btn: TBitBtn (line 6)
// is retyped.
std::string ButtonUnit(UnitLanguage language, const std::string& uses)
{
    if (language == UnitLanguage::Cpp)
        return "#ifndef U\n#define U\n" + uses + "class TF : public TForm\n{\n__published:\n  TBitBtn *Btn;\n};\n#endif\n";
    return "unit U;\ninterface\n" + uses + "type\n  TF = class(TForm)\n    Btn: TBitBtn;\n  end;\nimplementation\nend.\n";
}

const NewClassUnitCase NewClassUnitCases[] = {
    {"Lazarus: StdCtrls added for TButton", UnitLanguage::Pascal, ClassLibrary::Lcl, "",
     "uses\n  Forms, Buttons;\n", "TButton", "uses\n  Forms, Buttons, StdCtrls;\n", "StdCtrls@4"},
    {"Delphi with namespaces: the dotted name", UnitLanguage::Pascal, ClassLibrary::Vcl, "",
     "uses\n  Vcl.Forms, Vcl.Buttons;\n", "TPanel", "uses\n  Vcl.Forms, Vcl.Buttons, Vcl.ExtCtrls;\n", "Vcl.ExtCtrls@4"},
    {"old Delphi: the plain name", UnitLanguage::Pascal, ClassLibrary::Vcl, "", "uses\n  Forms, Buttons;\n",
     "TSpinEdit", "uses\n  Forms, Buttons, Spin;\n", "Spin@4"},
    {"the unit named already, dotted or not, any case", UnitLanguage::Pascal, ClassLibrary::Vcl, "",
     "uses\n  Vcl.Forms, stdctrls;\n", "TButton", "uses\n  Vcl.Forms, stdctrls;\n", ""},
    {"FireMonkey", UnitLanguage::Pascal, ClassLibrary::Fmx, "", "uses\n  FMX.Forms;\n", "TEdit",
     "uses\n  FMX.Forms, FMX.Edit;\n", "FMX.Edit@4"},
    {"--unit wins over the table", UnitLanguage::Pascal, ClassLibrary::Lcl, "MyButtons", "uses\n  Forms;\n", "TButton",
     "uses\n  Forms, MyButtons;\n", "MyButtons@4"},
    {"a class in no table: told at the uses clause", UnitLanguage::Pascal, ClassLibrary::Vcl, "", "uses\n  Forms;\n",
     "TJvEdit", "uses\n  Forms;\n", "?TJvEdit@4"},
    {"a class in no table whose unit is named after it: not told", UnitLanguage::Pascal, ClassLibrary::Vcl, "",
     "uses\n  Forms, JvEdit;\n", "TJvEdit", "uses\n  Forms, JvEdit;\n", ""},
    {"C++Builder: an #include after the last", UnitLanguage::Cpp, ClassLibrary::Vcl, "",
     "#include <Vcl.Forms.hpp>\n#include <Vcl.Buttons.hpp>\n", "TButton",
     "#include <Vcl.Forms.hpp>\n#include <Vcl.Buttons.hpp>\n#include \"Vcl.StdCtrls.hpp\"\n", "Vcl.StdCtrls@5"},
};

TEST(UnitClassReplacement, TheUnitOfANewClassIsNamedOrItsLineTold)
{
    for (const NewClassUnitCase& c : NewClassUnitCases) {
        SCOPED_TRACE(c.what);
        UnitReplacementRequest request{"TF", {{"Btn", c.newClass}}, {"TBitBtn"}, {}, c.addUnit, c.library};
        const UnitReplacement result = ReplaceClassesInUnit(ButtonUnit(c.language, c.uses), c.language, request);
        std::string expected = ButtonUnit(c.language, c.usesAfter);
        const std::size_t old = expected.find("TBitBtn");
        // 7 is the length of TBitBtn. The first match is the field's type, as no row has that name
        // in its uses text.
        expected.replace(old, 7, c.newClass);
        EXPECT_EQ(result.text, expected);
        // All reports are joined into one string, so an unexpected extra one fails the comparison
        // just as a missing one does, and an empty told demands silence.
        std::string told;
        for (const AddedUnit& added : result.added)
            told += added.unit + "@" + std::to_string(added.line);
        for (const UnitNotNamed& missing : result.notNamed)
            told += "?" + missing.forClass + "@" + std::to_string(missing.line);
        EXPECT_EQ(told, c.told);
    }
}

} // namespace
