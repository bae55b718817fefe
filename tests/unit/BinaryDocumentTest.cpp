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
// The form without Panel1, its button now in the form, as the designer stores it.
const std::string ClearedStream =
    Stream(Prop("Left", "\x02\x05"), Obj("TButton", "Button1", Prop("Caption", "\x06\x02OK")) + Obj("TLabel", "Label1", ""));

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
