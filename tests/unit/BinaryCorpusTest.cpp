// The round trips on real forms: every binary form of the shared corpus
// comes back byte for byte, and every text form written in the designer's
// own layout comes back line for line. Skipped when the corpus is missing
// (it lives beside the repository, in ../shared/corpus, or where
// TESSEL_CORPUS says).
#include "BinaryForm.h"
#include "Corpus.h"
#include "LineList.h"
#include "PlainText.h"
#include "OutlineBuilder.h"
#include "Removal.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

// The form files in Dir, sorted.
std::vector<std::string> FormFiles(const std::string& dir)
{
    std::vector<std::string> names;
    // With an error code passed in, a directory that is missing or can not be opened gives an
    // empty range instead of an exception. The list then comes back empty, which is what makes
    // each test skip.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        std::string name = entry.path().filename().string();
        std::string lower = name;
        // The character goes in as unsigned because std::tolower is undefined for negative values,
        // which bytes above 127 would be where char is signed.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Only the lowered copy is tested, so "A.DFM" is found as well, while the name pushed
        // keeps its own case for opening the file. A file called just ".dfm" is too short to
        // count.
        if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".dfm") == 0)
            names.push_back(name);
    }
    // A directory is read in no particular order; sorting keeps the order of the messages the same
    // from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

// Line breaks as the designer writes them: CR LF after every line.
std::string WithCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // CR LF, a lone CR and a lone LF each count as one break: "a\r\nb\nc" becomes
        // "a\r\nb\r\nc\r\n". The LF of a pair is stepped over here, or it would add a second,
        // empty line.
        if (text[i] == '\r' || text[i] == '\n') {
            out += "\r\n";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    // A last line without a break gets one, but empty text stays empty rather than turning into
    // one blank line.
    if (!out.empty() && out.back() != '\n')
        out += "\r\n";
    return out;
}

// Text forms of the corpus that are not in the layout the designer writes,
// and why: after their trip through the binary form they come back in it.
const std::map<std::string, std::string>& LayoutExceptions()
{
    // Built once, on the first call, and shared by later ones, so the iterators that callers
    // compare from two separate calls belong to the same map.
    static const std::map<std::string, std::string> exceptions = [] {
        std::map<std::string, std::string> all;
        // The map goes from file name to reason, the way it is looked up. A file listed under two
        // reasons would keep only the later one.
        const auto add = [&all](const char* reason, std::initializer_list<const char*> files) {
            for (const char* file : files)
                all[file] = reason;
        };
        add("blanks after the class name of a header, left by a script that renamed the classes",
            {"0204_Childwin2.dfm", "0205_OPTDLG.dfm", "0206_PAGEDEMO.dfm", "0207_OPTDLG.dfm", "0213_ABOUT.dfm",
             "0217_fJvPasImport.dfm", "0218_SQLMON.dfm", "0222_MAIN.dfm", "0223_SQLMON.dfm", "0226_USERHELP.dfm",
             "0233_ABOUT.dfm", "0234_RENDLG.dfm", "0236_Desttab.dfm", "0237_fJvLineNumbersMain.dfm",
             "0240_fJvHLEdPropDlgTestParams.dfm", "0243_FILTDLG.dfm", "0244_USERHELP.dfm", "0245_GIFMAIN.dfm",
             "0248_MAIN.dfm", "0251_fJvDebug.dfm", "0253_Desttab.dfm", "0258_VIEWBLOB.dfm", "0262_fJvTracer.dfm",
             "0263_EDITSTR.dfm", "0266_ABOUT.dfm", "0270_MAIN.dfm", "0272_DBCBREST.dfm", "0273_fJvRegClasses.dfm",
             "0274_BDEPROP.dfm", "0277_GIFPAL.dfm", "0281_Gifprvw.dfm", "0284_OPENDLG.dfm", "0286_SRCTAB.dfm",
             "0287_SRCTAB.dfm"});
        add("floating-point values in the older designers' layout (15 significant digits, no trailing zeros), "
            "which can not tell an extended 2.0 from the integer 2; Tessel writes the newer one with 18 decimals",
            {"0028_Unit1.dfm", "0153_CnTestWizIniUnit.dfm", "0230_MainFrm.dfm", "0256_MainFrm.dfm",
             "0293_QRUnit_D3_D4_B3.dfm", "0299_Unit4.dfm", "0304_qr_new.dfm", "0360_PhotoOpUnit.dfm", "0373_Unit1.dfm",
             "0389_TMTimeLineMainFormU.dfm", "0392_qr_employeelist.dfm", "0408_JvScheduleEditorForm.dfm",
             "0434_JvGraphicalU.dfm", "0449_Unit4.dfm", "0588_CustRpt.dfm"});
        add("a string edited by hand: its pieces are not cut every 64 characters, or a short one stands on a line "
            "of its own",
            {"0042_CnRS232Dialog.dfm", "0107_UnitEdit.dfm", "0295_Main.dfm", "0305_ExampleJVSegmentedLEDDisplay16SegMain.dfm",
             "0493_fCalculatedColumnsFuncs.dfm", "0535_ParametersServerModule.dfm", "0584_CppServerModuleUnit.dfm"});
        add("Russian strings (code page 1251) whose bytes also read as code page 936: cut every 64 bytes by their "
            "designer, one byte earlier here so as not to split a Chinese character",
            {"0214_fJvEditorTest.dfm", "0215_fJvEditorTest.dfm"});
        add("blanks at the end of lines removed by an editor",
            {"0176_CnTestDcu32Frm.dfm", "0242_fJvControls.dfm", "0551_Unit1.dfm"});
        add("\"Name= value\": no blank before the equals sign", {"0307_FavoritesFormUnit.dfm", "0308_IndexFormUnit.dfm"});
        return all;
    }();
    return exceptions;
}

TEST(BinaryCorpus, EveryBinaryFormComesBackByteForByte)
{
    const std::string dir = CorpusDir() + "/binary";
    const std::vector<std::string> files = FormFiles(dir);
    if (files.empty())
        GTEST_SKIP() << "no binary forms in " << dir;
    std::size_t same = 0;
    for (const std::string& name : files) {
        const std::string bytes = ReadAll(dir + "/" + name);
        BinaryFormText result;
        const BinaryFormStatus status = BinaryToText(bytes, result);
        // A form that can not be read ends the whole test, while a mere difference in the bytes is
        // noted and the loop goes on to the next file.
        ASSERT_TRUE(status.ok()) << name << ": " << int(status.failure) << " at " << status.offset;
        EXPECT_EQ(result.firstRestated, std::string::npos) << name;
        std::string back;
        // The wrapping read from the form is handed back along with the text, but the original
        // bytes are not: here the values have to come out the same from the text alone.
        ASSERT_TRUE(TextToBinary(result.text, result.wrapping, back).ok()) << name;
        // Compared inside EXPECT_TRUE so that a failure prints the file's name and not two whole
        // binary forms.
        EXPECT_TRUE(back == bytes) << name;
        same += back == bytes ? 1 : 0;
    }
    std::cout << "binary -> text -> binary: " << same << " of " << files.size() << " forms the same bytes\n";
}

TEST(BinaryCorpus, TextFormsInTheDesignersLayoutComeBackLineForLine)
{
    const std::string dir = CorpusDir();
    // The listing does not go down into subdirectories, so the forms under "binary" are not taken
    // for text forms here.
    const std::vector<std::string> files = FormFiles(dir);
    if (files.empty())
        GTEST_SKIP() << "no text forms in " << dir;
    std::size_t same = 0;
    std::map<std::string, int> exceptionsSeen;
    for (const std::string& name : files) {
        const std::string text = ReadAll(dir + "/" + name);
        std::string bytes;
        // A text form brings no wrapping of its own, so a default one is used.
        const TextFormStatus status = TextToBinary(text, BinaryWrapping(), bytes);
        ASSERT_TRUE(status.ok()) << name << ": " << int(status.failure) << " on line " << status.line;
        BinaryFormText back;
        ASSERT_TRUE(BinaryToText(bytes, back).ok()) << name;
        // Only the expected side has its line breaks made uniform; the conversion was given the
        // file as it is. A form saved with bare LFs can therefore still count as equal.
        const bool equal = back.text == WithCrLf(text);
        same += equal ? 1 : 0;
        const auto exception = LayoutExceptions().find(name);
        // The list is checked both ways: a form not on it must come back equal, and one on it must
        // differ. When a change to the converter makes a listed form come back equal, its entry
        // has to be taken out. An entry whose file is not in the corpus goes unnoticed.
        if (exception == LayoutExceptions().end()) {
            EXPECT_TRUE(equal) << name << " came back in another layout";
        } else {
            EXPECT_FALSE(equal) << name << " now comes back as it was: no longer an exception";
            ++exceptionsSeen[exception->second];
        }
    }
    std::cout << "text -> binary -> text: " << same << " of " << files.size() << " forms the same text\n";
    for (const auto& [reason, count] : exceptionsSeen)
        std::cout << "  " << count << " differ: " << reason << "\n";
}

// Every container of every binary form removed with its children kept in
// place, and the form saved as binary: read again, it holds just what the
// edited text held.
TEST(BinaryCorpus, EveryContainerRemovedFromABinaryFormSavesAsThatForm)
{
    const std::string dir = CorpusDir() + "/binary";
    const std::vector<std::string> files = FormFiles(dir);
    if (files.empty())
        GTEST_SKIP() << "no binary forms in " << dir;
    std::size_t removals = 0;
    for (const std::string& name : files) {
        BinaryFormText form;
        ASSERT_TRUE(BinaryToText(ReadAll(dir + "/" + name), form).ok()) << name;
        const LineList lines(form.text);
        MemoryOutline outline;
        BuildOutline(form.text, outline);
        // One pass marks each entry that another names as its parent. Entry 0 is left out of both
        // loops: its parent is not asked for, and it is not removed even if it has children.
        std::vector<bool> isParent(outline.size(), false);
        for (std::size_t e = 1; e < outline.size(); ++e)
            isParent[static_cast<std::size_t>(outline.Parent(static_cast<Outline::Entry>(e)))] = true;
        for (std::size_t e = 1; e < outline.size(); ++e) {
            if (!isParent[e])
                continue;
            // The outline counts lines from 1, RemoveObjects from 0; the messages add the 1 back.
            const std::size_t header = outline.HeaderLine(static_cast<Outline::Entry>(e)) - 1;
            // Each removal starts from a fresh copy of the lines, so containers are tried one at a
            // time and the outline's line numbers stay right.
            LineList edited = lines;
            RemovalOptions options;
            options.keepPlace = true;
            ASSERT_TRUE(RemoveObjects(edited, {header}, options).cleared.ok()) << name << ":" << header + 1;
            std::string bytes;
            ASSERT_TRUE(TextToBinary(edited.Joined(), form.wrapping, bytes).ok()) << name << ":" << header + 1;
            BinaryFormText again;
            ASSERT_TRUE(BinaryToText(bytes, again).ok()) << name << ":" << header + 1;
            // Children that outlive their container can stand deeper in the edited text than in
            // the text read back, so the indent is left out of the comparison.
            EXPECT_EQ(LinesWithoutIndent(again.text), LinesWithoutIndent(edited.Joined())) << name << ":" << header + 1;
            ++removals;
        }
    }
    std::cout << removals << " containers removed and saved as binary\n";
}

std::size_t Indent(std::string_view line)
{
    // A line of nothing but blanks counts as indented by its full length, and an empty one by 0.
    const std::size_t first = line.find_first_not_of(' ');
    return first == std::string_view::npos ? line.size() : first;
}

// The first object of Form after its form object that has no children, and
// the first that has (none: Form's object count). In the text of a binary
// form, an object's children are the objects indented deeper right after it.
std::pair<std::size_t, std::size_t> FirstLeafAndContainer(const BinaryFormText& form, const LineList& lines)
{
    // The object count serves as "none": it is no valid index, and it is larger than any index
    // that std::min meets below.
    const std::size_t count = form.objects.size();
    std::size_t leaf = count;
    std::size_t container = count;
    for (std::size_t i = 1; i < count; ++i) {
        // With headers indented 0, 2 and 4 (a form, a panel in it, a button in that), object 1 is
        // a container because 4 > 2. Object 2 has nothing after it and is a leaf, so the result is
        // {2, 1}.
        const bool parent = i + 1 < count
                            && Indent(lines[form.objects[i + 1].headerLine - 1]) > Indent(lines[form.objects[i].headerLine - 1]);
        std::size_t& first = parent ? container : leaf;
        first = std::min(first, i);
    }
    return {leaf, container};
}

// One object of every binary form cleared (the first without children; the
// first container, its children kept in place) and the form saved as binary
// with the bytes it was read from: every object whose own lines the clear
// left alone keeps its own bytes, however they stored its values; only the
// objects whose lines changed are written anew.
TEST(BinaryCorpus, ObjectsAClearLeavesAloneKeepTheirBytes)
{
    const std::string dir = CorpusDir() + "/binary";
    const std::vector<std::string> files = FormFiles(dir);
    if (files.empty())
        GTEST_SKIP() << "no binary forms in " << dir;
    std::size_t kept = 0;
    std::size_t rewritten = 0;
    for (const std::string& name : files) {
        const std::string bytes = ReadAll(dir + "/" + name);
        BinaryFormText form;
        ASSERT_TRUE(BinaryToText(bytes, form).ok()) << name;
        const LineList lines(form.text);
        const auto [leaf, container] = FirstLeafAndContainer(form, lines);
        for (const std::size_t cleared : {leaf, container}) {
            if (cleared == form.objects.size())
                continue;
            const std::string where = name + ":" + std::to_string(form.objects[cleared].headerLine);
            LineList edited = lines;
            RemovalOptions options;
            // The two indexes can be equal only when both mean "none", which was skipped above, so
            // this is true for the container alone.
            options.keepPlace = cleared == container;
            ASSERT_TRUE(RemoveObjects(edited, {form.objects[cleared].headerLine - 1}, options).cleared.ok()) << where;
            std::string saved;
            // The fourth argument, the bytes the form was read from, is what lets untouched
            // objects keep their stored values, such as a 5 held in 16 bits where 8 would do.
            ASSERT_TRUE(TextToBinary(edited.Joined(), form.wrapping, saved, bytes).ok()) << where;
            BinaryFormText again;
            ASSERT_TRUE(BinaryToText(saved, again).ok()) << where;
            EXPECT_EQ(LinesWithoutIndent(again.text), LinesWithoutIndent(edited.Joined())) << where;
            // The objects left, in their order, against those read back.
            std::vector<BinaryObjectPlace> left;
            // This relies on a clear blanking lines rather than taking them out: the line numbers
            // of the original form still fit the edited text, and a cleared object is one whose
            // header line is now blank.
            for (const BinaryObjectPlace& place : form.objects) {
                if (edited[place.headerLine - 1].find_first_not_of(' ') != std::string_view::npos)
                    left.push_back(place);
            }
            // Objects are paired by position below, so a different count has to stop the test
            // before again.objects is indexed.
            ASSERT_EQ(left.size(), again.objects.size()) << where;
            for (std::size_t i = 0; i < left.size(); ++i) {
                const BinaryObjectPlace& was = left[i];
                bool linesKept = true;
                // The range runs from the header to lastLine, both included and counted from 1. It
                // must not reach into an object's children, or clearing a leaf would make its
                // parents look changed.
                for (std::size_t line = was.headerLine; line <= was.lastLine; ++line)
                    linesKept = linesKept && edited[line - 1] == lines[line - 1];
                if (!linesKept) {
                    ++rewritten;
                    // Clearing a leaf may not alter the lines of any object left. Only keeping the
                    // children in place does that: a button at Left 3 in a panel at Left 10 moves
                    // to 13.
                    EXPECT_TRUE(options.keepPlace) << where << ": the lines of the object on line " << was.headerLine
                                                   << " changed";
                    continue;
                }
                const BinaryObjectPlace& now = again.objects[i];
                // Each range is an offset into its own buffer, with end not included. The object
                // may have moved within the file, but its length and content must match.
                EXPECT_TRUE(saved.compare(now.begin, now.end - now.begin, bytes, was.begin, was.end - was.begin) == 0)
                    << where << ": the object on line " << was.headerLine << " was written anew";
                ++kept;
            }
        }
    }
    std::cout << kept << " objects kept their bytes, " << rewritten
              << " whose lines changed (children kept in place) were written anew\n";
}

} // namespace
