// A binary form file in the document: read as its text form, outlined and
// cleared like any form, and saved back as binary (or as text when asked).
#include "BinaryFixtures.h"
#include "FormDocument.h"
#include "FormFixtures.h"
#include "FormMessages.h"
#include "SafeSave.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// Left is stored in 16 bits where the designer would use 8: written back
// from the text it would change, so an unchanged save must keep the bytes.
const std::string Children = Obj("TPanel", "Panel1", Prop("Left", "\x02\x0A"),
                                 Obj("TButton", "Button1", Prop("Caption", "\x06\x02OK")))
                             + Obj("TLabel", "Label1", "");
const std::string FormStream = Stream(Prop("Left", "\x03\x05\x00"s), Children);
const std::string FormText = "object Form1: TForm1\r\n"
                             "  Left = 5\r\n"
                             "  object Panel1: TPanel\r\n"
                             "    Left = 10\r\n"
                             "    object Button1: TButton\r\n"
                             "      Caption = 'OK'\r\n"
                             "    end\r\n"
                             "  end\r\n"
                             "  object Label1: TLabel\r\n"
                             "  end\r\n"
                             "end\r\n";
// The form without Panel1, its button now in the form; the form's own Left
// keeps the 16 bits it was read with, as its lines did not change.
const std::string ClearedStream = Stream(Prop("Left", "\x03\x05\x00"s),
                                         Obj("TButton", "Button1", Prop("Caption", "\x06\x02OK")) + Obj("TLabel", "Label1", ""));

class BinaryDocument : public testing::Test {
protected:
    TempDir dir;
    std::string bytes = Resource(FormStream, "OLDNAME");
    std::string form = dir.Write("form.dfm", bytes);
    FormDocument document;
};

TEST_F(BinaryDocument, OpensAsItsTextAndSavesUnchangedAsTheSameBytes)
{
    ASSERT_TRUE(document.Load(form).ok());
    EXPECT_TRUE(document.IsBinary());
    EXPECT_EQ(document.Lines().Joined(), FormText);
    EXPECT_EQ(Indented(document.Outline()),
              "Form1 : TForm1 : 1\n  Panel1 : TPanel : 3\n    Button1 : TButton : 5\n  Label1 : TLabel : 9\n");
    document.Save(form);
    EXPECT_EQ(ReadAll(form), bytes);
    EXPECT_EQ(ReadAll(BackupName(form)), bytes);
    EXPECT_TRUE(document.IsBinary());
}

TEST_F(BinaryDocument, AClearedFormIsSavedAsBinaryInTheSameWrapping)
{
    for (const std::string& original : {bytes, FormStream}) {
        dir.Write("form.dfm", original);
        ASSERT_TRUE(document.Load(form).ok());
        ASSERT_TRUE(document.Clear({2}).ok());
        document.Save(form);
        EXPECT_EQ(ReadAll(form), original == bytes ? Resource(ClearedStream, "OLDNAME") : ClearedStream);
        document.Undo();
        document.Save(form);
        EXPECT_EQ(ReadAll(form), original);
    }
}

// The index of the line that opens the object named Name.
std::size_t HeaderOf(const FormDocument& document, const std::string& name)
{
    for (std::size_t i = 0; i < document.Lines().size(); ++i) {
        if (document.Lines()[i].find(" " + name + ": ") != std::string_view::npos)
            return i;
    }
    ADD_FAILURE() << "no object " << name;
    return 0;
}

// Values stored otherwise than the text form writes them back: a UTF-16
// string of one character beyond ASCII and an empty one (the text writes
// both as UTF-8 or bytes), integers wider than needed, an object both
// inherited and inline (the text says "inherited"). Objects whose lines a
// clear leaves alone keep all of them; an object whose lines change is
// written anew, the designer's way.
TEST_F(BinaryDocument, ObjectsWhoseLinesDidNotChangeKeepTheBytesTheyWereReadFrom)
{
    const std::string registered = "\x12"s + Length32(1) + "\xAE\x00"s;  // "®" in UTF-16
    const auto button = [&](std::string_view left, std::string_view top, std::string_view caption) {
        return Obj("TButton", "Button1", Prop("Left", left) + Prop("Top", top) + Prop("Caption", caption));
    };
    const std::string label2 = Obj("TLabel", "Label2", Prop("Caption", "\x06\x03" "abc"));
    const std::string rest = Obj("TLabel", "Label4", Prop("Caption", registered))
                             + Obj("TEdit", "Edit1", Prop("Text", "\x12"s + Length32(0)))
                             + Obj("TFrame1", "Frame1", Prop("Width", "\x04\x05\x00\x00\x00"s), "", "\xF5");
    const auto form = [&](const std::string& children) { return Resource(Stream(Prop("Left", "\x03\x05\x00"s), children)); };
    const std::string panel1 = Obj("TPanel", "Panel1", Prop("Left", "\x03\x0A\x00"s) + Prop("Top", "\x02\x14"),
                                   button("\x03\x03\x00"s, "\x02\x04", registered));
    const std::string original = form(label2 + panel1 + rest);
    dir.Write("form.dfm", original);
    ASSERT_TRUE(document.Load(this->form).ok());
    ASSERT_EQ(document.Lines()[HeaderOf(document, "Frame1")], "  inherited Frame1: TFrame1");

    ASSERT_TRUE(document.Clear({HeaderOf(document, "Label2")}).ok());
    document.Save(this->form);
    EXPECT_EQ(ReadAll(this->form), form(panel1 + rest));

    // Panel1 removed with its button kept in place: the button's Left and
    // Top change, so it is written anew, its caption as UTF-8.
    document.Undo();
    RemovalOptions keepPlace;
    keepPlace.keepPlace = true;
    ASSERT_TRUE(document.Remove({HeaderOf(document, "Panel1")}, keepPlace).cleared.ok());
    document.Save(this->form);
    const std::string utf8 = "\x14"s + Length32(2) + "\xC2\xAE";
    EXPECT_EQ(ReadAll(this->form), form(label2 + button("\x02\x0D", "\x02\x18", utf8) + rest));

    document.Undo();
    document.Save(this->form);
    EXPECT_EQ(ReadAll(this->form), original);
}

TEST_F(BinaryDocument, SavedAsTextItIsATextFormFromThenOn)
{
    ASSERT_TRUE(document.Load(form).ok());
    document.SetSaveFormat(FormFormat::Text);
    ASSERT_TRUE(document.Clear({2}).ok());
    const std::string out = dir.Path("out.dfm");
    document.Save(out);
    const std::string cleared = ReadAll(out);
    EXPECT_EQ(cleared, document.Lines().Joined());
    EXPECT_FALSE(document.IsBinary());
    EXPECT_EQ(document.SaveFormat(), FormFormat::Text);
    document.Undo();
    document.Save(out);
    EXPECT_EQ(ReadAll(out), FormText);
}

// Clearing the form itself leaves Panel1 and Label1 in its place: text can
// hold that, but a binary form is found by its form's class.
TEST_F(BinaryDocument, AFormWithoutItsFormObjectIsSavedOnlyAsText)
{
    ASSERT_TRUE(document.Load(form).ok());
    ASSERT_TRUE(document.Clear({0}).ok());
    try {
        document.Save(form);
        FAIL() << "saved as binary";
    } catch (const BinarySaveError& e) {
        EXPECT_EQ(e.Status().line, 1u);
        EXPECT_EQ(std::string(e.what()), form + " can not be saved as a binary form: line 1: the form itself was "
                                                "cleared; a binary form is stored under its form's class; save it as "
                                                "text instead.");
    }
    EXPECT_EQ(ReadAll(form), bytes);
    EXPECT_FALSE(FileExists(BackupName(form)));
    EXPECT_TRUE(document.IsModified());
    document.SetSaveFormat(FormFormat::Text);
    document.Save(form);
    EXPECT_EQ(ReadAll(form), document.Lines().Joined());
}

TEST_F(BinaryDocument, ADamagedBinaryFormIsRefusedAndTheDocumentKept)
{
    ASSERT_TRUE(document.Load(form).ok());
    const std::string damaged = dir.Write("damaged.dfm", Resource(FormStream.substr(0, 30)));
    const LoadStatus status = document.Load(damaged);
    EXPECT_EQ(status.failure, LoadFailure::BinaryForm);
    EXPECT_EQ(status.binary.failure, BinaryFormFailure::Truncated);
    EXPECT_EQ(LoadFailureMessage(damaged, status),
              damaged + " is a damaged binary form file: the file ends at byte 46, before the form does.");
    EXPECT_EQ(document.FileName(), form);
    EXPECT_EQ(document.Lines().Joined(), FormText);

    // A damaged resource header is still no text form.
    const std::string header = dir.Write("header.dfm", std::string(bytes).replace(2, 1, "\x01"));
    EXPECT_EQ(document.Load(header).binary.offset, 2u);
    MemoryOutline outline;
    std::size_t lineCount = 0;
    EXPECT_EQ(OutlineFormFile(header, outline, lineCount).failure, LoadFailure::BinaryForm);
}

TEST_F(BinaryDocument, OutlinesAndPreparedFormsReadBinaryFormsToo)
{
    for (const std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(1) << 20}) {
        MemoryOutline outline;
        std::size_t lineCount = 0;
        ASSERT_TRUE(OutlineFormFile(form, outline, lineCount, piece).ok()) << piece;
        EXPECT_EQ(Indented(outline),
                  "Form1 : TForm1 : 1\n  Panel1 : TPanel : 3\n    Button1 : TButton : 5\n  Label1 : TLabel : 9\n");
        EXPECT_EQ(lineCount, 11u);
    }
    MemoryOutline outline;
    std::size_t lineCount = 0;
    EXPECT_EQ(OutlineFormFile(dir.Write("cut.dfm", FormStream.substr(0, 40)), outline, lineCount).failure,
              LoadFailure::BinaryForm);

    ASSERT_TRUE(document.Adopt(PrepareForm(form)).ok());
    EXPECT_TRUE(document.IsBinary());
    document.Save(form);
    EXPECT_EQ(ReadAll(form), bytes);
}

} // namespace
