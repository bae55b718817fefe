// The unit scanner and field removal on the real form + unit pairs of the
// shared corpus (units/MANIFEST.tsv names them; skipped when it is missing):
// the unit is found beside its form, the form class in it, its fields are
// the form's objects, and removing every field leaves every other line as it
// was. What does not match is counted and shown, as real units carry stale
// fields and hand-written ones.
#include "BinaryForm.h"
#include "CliRun.h"
#include "Corpus.h"
#include "Outline.h"
#include "OutlineBuilder.h"
#include "StrTools.h"
#include "TempDir.h"
#include "UnitEdits.h"
#include "UnitFile.h"
#include "UnitScanner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <set>

namespace {

// Both paths start with the folder given to ManifestPairs, so the same pairs can be had for a copy
// of the corpus by passing the copy's folder.
struct Pair {
    std::string form;
    std::string unit;
};

// A missing manifest reads as empty text and gives no pairs, which the tests take as the sign to
// skip. Otherwise each row after the first gives one pair.
std::vector<Pair> ManifestPairs(const std::string& dir)
{
    std::vector<Pair> pairs;
    std::string_view manifest;
    const std::string text = FileExists(dir + "/MANIFEST.tsv") ? ReadAll(dir + "/MANIFEST.tsv") : std::string();
    // The manifest is cut as a view into text, so text must stay unchanged until the loop ends.
    manifest = text;
    std::string_view line;
    CutFirstLine(manifest, line);  // the column names
    while (!manifest.empty()) {
        CutFirstLine(manifest, line);
        // Field 1 of a row is the folder below dir, field 3 the form and field 4 the unit, as
        // GetField counts. With folder "a" the form's path is dir + "/a/" + field 3.
        const std::string folder = dir + "/" + std::string(GetField(line, 1, '\t')) + "/";
        pairs.push_back({folder + std::string(GetField(line, 3, '\t')), folder + std::string(GetField(line, 4, '\t'))});
    }
    return pairs;
}

// Only A to Z are changed and all other bytes pass as they are, so the result does not depend on
// the locale. Both sides of every name comparison below must go through it.
std::string LowerCase(std::string_view s)
{
    std::string lower(s);
    for (char& c : lower)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return lower;
}

// What a form says about its unit, in a shape to compare with a UnitScan. The strings are copies,
// so the form's text need not outlive it.
struct FormObjects {
    std::string rootClass;
    bool inherited = false;             // the root is declared "inherited": handlers may be the ancestor's
    std::set<std::string> handlers;     // the methods events are bound to, in lower case
    std::set<std::string> names;        // every object's but the root's, in lower case
    // A subset of names. It serves the question which objects should have a field, while names
    // serves the question which fields have an object.
    std::set<std::string> designers;    // those the designer gives a field: declared "object" or
                                        // "inline", not inside an inline frame
};

// The form's objects, read from its outline.
FormObjects ObjectsOf(std::string_view text)
{
    MemoryOutline outline;
    BuildOutline(text, outline);
    std::vector<std::string_view> lines;
    // The lines are views into the text without their indentation. The byte-order mark is skipped
    // so that it does not become part of the first line.
    for (std::string_view rest = SkipByteOrderMark(text), line; !rest.empty();) {
        CutFirstLine(rest, line);
        lines.push_back(Trim(line));
    }
    FormObjects objects;
    // Without this return, text with no object in it would have entry 0 read from an empty
    // outline. The caller gets an empty root class instead.
    if (outline.size() == 0)
        return objects;
    objects.rootClass = std::string(outline.Class(0));
    objects.inherited = outline.Kind(0) == ObjectKind::Inherited;
    for (std::string_view line : lines) {
        // Lines are examined as text, not through the outline: "OnShow = FormShow" gives the value
        // "FormShow", and a line without " = " gives an empty value, which isName refuses.
        const std::size_t equals = line.find(" = ");
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : line.substr(equals + 3);
        const bool isName = !value.empty() && value.find_first_not_of(
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") == std::string_view::npos;
        // A value counts as a method only if it has the form of an identifier. A quoted string
        // fails on its quotes, and a number such as 3 on its first digit.
        if (line.substr(0, 2) == "On" && isName && !(value[0] >= '0' && value[0] <= '9'))
            objects.handlers.insert(LowerCase(value));
    }
    // One pass is enough only because a parent's flag is set before its children read it, which
    // needs parents to have lower entry numbers than their children.
    std::vector<bool> inFrame(outline.size(), false);
    // Entry 0 is the root, which is the form itself and no field of it.
    for (std::size_t e = 1; e < outline.size(); ++e) {
        const auto entry = static_cast<Outline::Entry>(e);
        const std::string name = LowerCase(outline.Name(entry));
        const Outline::Entry parent = outline.Parent(entry);
        const bool parentInFrame = parent != Outline::NoEntry && inFrame[static_cast<std::size_t>(parent)];
        const bool inline_ = outline.Kind(entry) == ObjectKind::Inline;
        // The flag is set on the frame too, so that its children inherit it. The test below looks
        // at the parent's flag, not at this one, and so still counts the frame itself.
        inFrame[e] = parentInFrame || inline_;
        objects.names.insert(name);
        // With an inline Frame1 that holds Button1, both are in names but only frame1 is in
        // designers.
        if (!parentInFrame && outline.Kind(entry) != ObjectKind::Inherited)
            objects.designers.insert(name);
    }
    return objects;
}

// Text without the lines that held the removed declarations.
std::vector<std::string_view> LinesWithout(std::string_view text, const UnitScan& scan, const FieldRemoval& removal)
{
    // Line numbers in a set, as several fields of one list or one line name the same line more
    // than once.
    std::set<std::size_t> gone;
    for (const UnitField& field : scan.fields) {
        // A field that RemoveFields reports as kept leaves its lines in the expected text. The
        // names are compared exactly, both coming from the same scan.
        const bool kept = std::any_of(removal.kept.begin(), removal.kept.end(),
                                      [&](const KeptField& k) { return k.name == field.name; });
        if (kept)
            continue;
        const std::size_t first = field.line;
        const std::size_t lineBreaks = CountLineFeeds(text.substr(field.declaration.offset, field.declaration.size));
        for (std::size_t l = first; l <= first + lineBreaks; ++l)
            gone.insert(l);
    }
    std::vector<std::string_view> lines;
    const std::vector<std::string_view> all = LinesWithBreaks(text);
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The set holds 1-based lines and the index starts at 0, hence i + 1.
        if (gone.count(i + 1) == 0)
            lines.push_back(all[i]);
    }
    return lines;
}

// Totals over all pairs, printed at the end. They are shown and not checked, because real units
// differ from their forms in ways that are no error of the scanner.
struct Figures {
    std::size_t pairs = 0, cppPairs = 0, fieldsInLists = 0, unitsFound = 0, classesFound = 0, fields = 0, methods = 0, removed = 0, keptInConditional = 0;
    std::size_t fieldsWithoutObject = 0, objectsWithoutField = 0, handlers = 0, handlersWithoutMethod = 0;
    std::vector<std::string> examples;

    // Only the first 12 mismatches are kept, so a large corpus does not flood the output. The
    // counters still count the later ones.
    void Example(std::string text)
    {
        if (examples.size() < 12)
            examples.push_back(std::move(text));
    }
};

// Compares in both directions and adds to the figures only; no expectation fails here. All names
// are lower-cased first, as Pascal does not tell case apart.
void CompareFieldsWithObjects(const std::string& unitName, const UnitScan& scan, const FormObjects& objects,
                              Figures& figures)
{
    std::set<std::string> fieldNames;
    for (const UnitField& field : scan.fields) {
        fieldNames.insert(LowerCase(field.name));
        // Looked up among all objects, inherited and framed ones too, so a field that belongs to
        // one of those is not counted as lacking its object.
        if (objects.names.count(LowerCase(field.name)) == 0) {
            ++figures.fieldsWithoutObject;
            figures.Example(unitName + ":" + std::to_string(field.line) + ": field " + field.name + " has no object");
        }
    }
    std::set<std::string> methods;
    for (const UnitMethod& method : scan.methods)
        methods.insert(LowerCase(method.name));
    for (const std::string& handler : objects.handlers) {
        ++figures.handlers;
        // In a form declared "inherited" the method may stand in the ancestor's class, which is
        // not scanned, so a missing one is not counted. The handler itself still counts in the
        // total.
        if (methods.count(handler) == 0 && !objects.inherited) {
            ++figures.handlersWithoutMethod;
            figures.Example(unitName + ": handler " + handler + " is no method of the class");
        }
    }
    // Only the objects expected to have a field are asked for one; an inherited button would
    // otherwise show as a mismatch.
    for (const std::string& name : objects.designers) {
        if (fieldNames.count(name) == 0) {
            ++figures.objectsWithoutField;
            figures.Example(unitName + ": object " + name + " has no field");
        }
    }
}

TEST(UnitCorpus, FormClassesFieldsAndRemovalOnRealPairs)
{
    const std::string dir = CorpusDir() + "/units";
    const std::vector<Pair> pairs = ManifestPairs(dir);
    if (pairs.empty())
        GTEST_SKIP() << "no form + unit pairs: " << dir << "/MANIFEST.tsv is missing or empty";
    Figures figures;
    for (const Pair& pair : pairs) {
        ++figures.pairs;
        const UnitFiles files = FindUnitBeside(pair.form);
        // An expectation rather than an assertion, so that one pair that goes wrong does not hide
        // the figures of the rest.
        EXPECT_EQ(files.unit, pair.unit) << pair.form;
        figures.unitsFound += files.unit == pair.unit ? 1 : 0;
        std::string form = ReadAll(pair.form);
        BinaryFormText binary;
        // A binary form is turned into text, since ObjectsOf reads text only. If the conversion
        // fails, the bytes are used as they were read.
        if (LooksLikeBinaryForm(form) && BinaryToText(form, binary).ok())
            form = binary.text;
        const FormObjects objects = ObjectsOf(form);
        const std::string unit = ReadAll(pair.unit);
        const UnitLanguage language = LanguageOfUnitFile(pair.unit);
        const UnitScan scan = ScanUnit(unit, language, objects.rootClass);
        EXPECT_TRUE(scan.classFound) << pair.unit << ": no class " << objects.rootClass;
        // Without the class there are no fields to compare or remove. The expectation above has
        // already recorded the failure.
        if (!scan.classFound)
            continue;
        ++figures.classesFound;
        figures.fields += scan.fields.size();
        figures.cppPairs += language == UnitLanguage::Cpp ? 1 : 0;
        for (std::size_t i = 0; i < scan.fields.size(); ++i) {
            // The names of one list share one declaration and so one offset. A neighbour with the
            // same offset means that the field stands in a list.
            const auto sameDeclaration = [&](std::size_t j) {
                return j < scan.fields.size() && scan.fields[j].declaration.offset == scan.fields[i].declaration.offset;
            };
            // For i = 0 the index i - 1 wraps round to the largest size_t, and the bounds check in
            // the lambda turns it away.
            figures.fieldsInLists += sameDeclaration(i - 1) || sameDeclaration(i + 1) ? 1 : 0;
        }
        figures.methods += scan.methods.size();
        // The name shown is the path below the corpus folder; the 1 is for the slash after it.
        CompareFieldsWithObjects(pair.unit.substr(dir.size() + 1), scan, objects, figures);

        std::vector<std::string> names;
        for (const UnitField& field : scan.fields)
            names.push_back(field.name);
        // No class is given as still needed, so no field is held back for its class, and what is
        // kept is counted as standing in a conditional.
        const FieldRemoval removal = RemoveFields(unit, scan, names, {});
        figures.removed += removal.removed.size();
        figures.keptInConditional += removal.kept.size();
        // Compared inside EXPECT_TRUE so that a failure prints the unit's name and not every line
        // of both texts.
        EXPECT_TRUE(LinesWithBreaks(removal.text) == LinesWithout(unit, scan, removal)) << pair.unit;
        // The result is scanned again: the class must still be found, with just the kept fields
        // and as many methods as before. This catches a removal that damages the class's
        // structure.
        const UnitScan after = ScanUnit(removal.text, language, objects.rootClass);
        EXPECT_TRUE(after.classFound) << pair.unit;
        EXPECT_EQ(after.fields.size(), removal.kept.size()) << pair.unit;
        EXPECT_EQ(after.methods.size(), scan.methods.size()) << pair.unit;
    }
    std::cout << figures.pairs << " pairs (" << figures.cppPairs << " C++Builder): " << figures.unitsFound << " units found beside their forms, "
              << figures.classesFound << " form classes, " << figures.fields << " fields (" << figures.fieldsInLists << " in lists), " << figures.methods
              << " methods\n"
              << "removing every field: " << figures.removed << " removed, " << figures.keptInConditional
              << " kept in conditionals\n"
              << figures.fieldsWithoutObject << " fields name no object of the form; " << figures.objectsWithoutField
              << " objects have no field\n"
              << figures.handlers << " event handlers bound in the forms, " << figures.handlersWithoutMethod
              << " no method of a form class (forms with an ancestor not counted)\n";
    for (const std::string& example : figures.examples)
        std::cout << "  " << example << "\n";
}

// Every line of Removed (1-based line numbers) taken from Before's lines;
// what remains must stand in After's lines in order, and After holds no
// more lines than that and one remnant per removed line (a list that lost
// a name keeps the rest of its line).
bool OtherLinesKept(std::string_view before, std::string_view after, const std::set<std::size_t>& removed)
{
    const std::vector<std::string_view> a = LinesWithBreaks(before);
    const std::vector<std::string_view> b = LinesWithBreaks(after);
    std::size_t j = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (removed.count(i + 1))
            continue;
        ++kept;
        // Lines of the new text that match nothing are skipped here, so the order is checked but
        // extra lines are not. The count at the end limits those.
        while (j < b.size() && b[j] != a[i])
            ++j;
        if (j == b.size())
            return false;
        ++j;
    }
    // The upper bound refuses a text that gained lines beyond one remnant for each removed line.
    return b.size() >= kept && b.size() <= kept + removed.size();
}

// The fields a dry run names, by unit: "UNIT:LINE: field NAME removed".
std::map<std::string, std::map<std::size_t, std::vector<std::string>>> FieldsToGo(const std::string& out)
{
    // From unit path to line to the names that go from that line. One line can give several names,
    // as a list does.
    std::map<std::string, std::map<std::size_t, std::vector<std::string>>> fields;
    std::string_view rest = out, line;
    while (!rest.empty()) {
        CutFirstLine(rest, line);
        // Other lines of the tool's output lack this text and are passed over.
        const std::size_t field = line.find(": field ");
        if (field == std::string_view::npos)
            continue;
        const std::string_view place = line.substr(0, field);
        // The last colon is taken because the path may hold colons too: "C:/u/Unit1.pas:12" must
        // split before 12.
        const std::size_t colon = place.rfind(':');
        // Both ": field " and " removed" are 8 characters long. In "U.pas:12: field Panel1
        // removed" cutting 8 off each side leaves "Panel1".
        const std::string_view name = line.substr(field + 8, line.size() - field - 8 - 8);
        fields[std::string(place.substr(0, colon))][std::stoul(std::string(place.substr(colon + 1)))].emplace_back(name);
    }
    return fields;
}

// The tool's dry run tells which fields are to go, and the real run is then held to that. A second
// copy cleared with --form-only shows what the forms alone should become.
TEST(UnitCorpus, ClearingEveryPanelTakesTheirFieldsAndNothingElse)
{
    const std::string corpus = CorpusDir() + "/units";
    if (ManifestPairs(corpus).empty())
        GTEST_SKIP() << "no form + unit pairs: " << corpus << "/MANIFEST.tsv is missing or empty";
    TempDir dir;
    const std::string withUnits = dir.Path("with-units");
    const std::string formOnly = dir.Path("form-only");
    // The tool rewrites files in place, so it works on two copies, and the corpus itself serves as
    // the state before.
    for (const std::string& copy : {withUnits, formOnly})
        std::filesystem::copy(FsPath(corpus), FsPath(copy), std::filesystem::copy_options::recursive);
    const std::vector<Pair> pairs = ManifestPairs(withUnits);

    // This must run before the real clearing, as it reports fields that are still in the units.
    // Its line numbers are therefore those of the units before the change.
    const CliRun dry = RunTool({"clear", withUnits, "--class", "TPanel", "--keep-place", "--dry-run"});
    const auto toGo = FieldsToGo(dry.out);
    const CliRun run = RunTool({"clear", withUnits, "--class", "TPanel", "--keep-place"});
    const CliRun alone = RunTool({"clear", formOnly, "--class", "TPanel", "--keep-place", "--form-only"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(alone.status, 0) << alone.err;
    std::size_t units = 0, fields = 0;
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.unit);
        // The same form in the other copy: the path below with-units is put after form-only.
        const std::string twin = formOnly + pair.form.substr(withUnits.size());
        EXPECT_EQ(ReadAll(pair.form), ReadAll(twin)) << "the form part as with --form-only";
        const std::string before = ReadAll(corpus + pair.unit.substr(withUnits.size()));
        const std::string after = ReadAll(pair.unit);
        // The lookup is by exact path, so the tool must print a unit's path just as ManifestPairs
        // builds it.
        const auto found = toGo.find(pair.unit);
        if (found == toGo.end()) {
            // A unit for which the dry run named no field must stay the same to the byte.
            EXPECT_EQ(after, before);
            continue;
        }
        ++units;
        std::set<std::size_t> lines;
        std::vector<std::string> names;
        for (const auto& [line, onLine] : found->second) {
            lines.insert(line);
            names.insert(names.end(), onLine.begin(), onLine.end());
        }
        fields += names.size();
        EXPECT_TRUE(OtherLinesKept(before, after, lines));
        // The twin has been cleared as well, so its backup is read to learn the root class from
        // the form before the change.
        std::string form = ReadAll(twin + ".bak.qel");  // as it was
        BinaryFormText binary;
        if (LooksLikeBinaryForm(form) && BinaryToText(form, binary).ok())
            form = binary.text;
        const UnitScan scan = ScanUnit(after, LanguageOfUnitFile(pair.unit), ObjectsOf(form).rootClass);
        EXPECT_TRUE(scan.classFound);
        // A field that was announced as removed must not turn up in a fresh scan under any
        // spelling of its case.
        for (const UnitField& field : scan.fields)
            EXPECT_TRUE(std::none_of(names.begin(), names.end(), [&](const std::string& n) { return SameNameAnyCase(n, field.name); }))
                << field.name << " is still declared";
    }
    std::cout << "clearing every TPanel: " << fields << " fields removed from " << units << " units\n";
}

} // namespace
