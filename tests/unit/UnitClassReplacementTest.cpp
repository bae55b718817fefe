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
    request.retypes = {{"edit1", "TEdit"}, {"Btn", "TButton"}};
    request.oldClasses = {"TcxTextEdit", "TBitBtn"};
    request.goneClasses = {"TBitBtn"};
    request.addUnit = "Vcl.StdCtrls";
    const UnitReplacement result = ReplaceClassesInUnit(PascalUnit, UnitLanguage::Pascal, request);
    ASSERT_TRUE(result.classFound);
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
    EXPECT_TRUE(result.unitAdded);
    // Edit2's declaration and the cast remain; the comment is no use.
    ASSERT_EQ(result.remainingUses.size(), 2u);
    EXPECT_EQ(result.remainingUses[0].line, 10u);
    EXPECT_EQ(result.remainingUses[1].line, 19u);
    // No unit is named after TBitBtn: the warning can not name one.
    ASSERT_EQ(result.mayBeUnneeded.size(), 1u);
    EXPECT_EQ(result.mayBeUnneeded[0].unit, "");
    EXPECT_EQ(result.mayBeUnneeded[0].forClass, "TBitBtn");

    // A unit already there is not added again; a gone class's own unit is named.
    request.retypes = {{"Edit1", "TEdit"}, {"Edit2", "TEdit"}};
    request.goneClasses = {"TcxTextEdit"};
    request.addUnit = "StdCtrls";
    const std::string noCast = PascalUnit.substr(0, PascalUnit.find("procedure")) + "end.\r\n";
    const UnitReplacement again = ReplaceClassesInUnit(noCast, UnitLanguage::Pascal, request);
    EXPECT_TRUE(again.unitAdded);
    request.addUnit = "Vcl.Forms";
    const UnitReplacement present = ReplaceClassesInUnit(noCast, UnitLanguage::Pascal, request);
    EXPECT_FALSE(present.unitAdded);
    ASSERT_EQ(present.mayBeUnneeded.size(), 1u);
    EXPECT_EQ(present.mayBeUnneeded[0].unit, "cxTextEdit");
    EXPECT_EQ(present.mayBeUnneeded[0].line, 6u);
}

TEST(UnitClassReplacement, InterfaceWithoutUsesGetsOne)
{
    const std::string unit = "unit U;\ninterface\ntype\n  TF = class(TForm)\n    B: TBitBtn;\n  end;\nimplementation\nend.\n";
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

} // namespace
