/*
 * Checks forms for names that do not fit together, in two stages. ReadCheckedForm reads a single
 * form: FormReader collects its objects, event values and references along with the findings that
 * need nothing else, and ReadUnit adds what the form's unit declares. CheckProject::Findings then
 * compares the forms with each other through ProjectView, which follows ancestors and frames from
 * form to form. Where an ancestor, frame or class can not be found, the checks that depend on it
 * stay silent, since a missing name then proves nothing.
 */
#include "FormCheck.h"

#include "ClassTables.h"
#include "FormCodePage.h"
#include "FormProperties.h"
#include "StandardClassUnits.h"
#include "StrTools.h"
#include "UnitScanner.h"

#include <algorithm>
#include <map>
#include <utility>
#include <unordered_map>
#include <unordered_set>

namespace {

std::string Lower(std::string_view s)
{
    std::string lower(s);
    std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
    return lower;
}

// A name as names are compared: in UTF-8 (each file's bytes read in its
// own encoding), ASCII letters in lower case; none when its bytes can not
// be read, and then nothing is said about it.
std::optional<std::string> NameKey(std::string_view name, const NameEncoding& encoding)
{
    // A form and its unit may be in different encodings, so one name can have different bytes in
    // each. Both sides of such a comparison have to come through here.
    std::optional<std::string> utf8 = NameInUtf8(name, encoding);
    if (utf8)
        *utf8 = Lower(*utf8);
    return utf8;
}

std::string_view LastPart(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

// "OnClick", "Properties.OnChange": a name whose last part is "On" and a
// capital letter onwards.
bool IsEventName(std::string_view name)
{
    const std::string_view last = LastPart(name);
    // The case matters: "OnClick" passes, while "Once" fails on its third letter and "On" alone is
    // too short.
    return last.size() > 2 && last[0] == 'O' && last[1] == 'n' && last[2] >= 'A' && last[2] <= 'Z';
}

// "mbLeft", "clRed", "taCenter": a constant of an enumerated type, with its
// lower-case prefix, which a property named like an event ("OnButton") may
// hold; a handler's name mostly ends in its event's ("btnOKClick").
bool LooksLikeConstant(std::string_view value, std::string_view property)
{
    std::size_t prefix = 0;
    while (prefix < value.size() && value[prefix] >= 'a' && value[prefix] <= 'z')
        ++prefix;
    if (prefix < 2 || prefix > 3 || prefix == value.size() || value[prefix] < 'A' || value[prefix] > 'Z')
        return false;
    // Counts on the property having passed IsEventName: its last part is longer than two
    // characters, so cutting off "On" stays in range.
    const std::string_view event = LastPart(property).substr(2);
    // For OnButton = mbLeft the ending "mbLeft" is compared with "Button" and differs, so it looks
    // like a constant. For OnClick = btnOKClick the ending is "Click", so it is taken for a
    // handler. The length test comes first to keep the subtraction from wrapping.
    return value.size() < event.size() || !SameIgnoringCase(value.substr(value.size() - event.size()), event);
}

bool IsBoolean(std::string_view value)
{
    return SameIgnoringCase(value, "True") || SameIgnoringCase(value, "False");
}

// Words the form text turns into values of their own, not names.
bool IsValueWord(std::string_view value)
{
    return IsBoolean(value) || SameIgnoringCase(value, "nil") || SameIgnoringCase(value, "Null");
}

// An odd count of quotes leaves a string open: a doubled quote inside text
// counts twice.
bool LeavesStringOpen(std::string_view text)
{
    // The text 'It''s' has four quotes and is closed; without its last quote it has three and is
    // open.
    return std::count(text.begin(), text.end(), '\'') % 2 == 1;
}

// Goes through the lines once, keeping a stack of the open blocks and the extent of the value
// being read. Read moves the finished form out, so a reader serves for one form.
class FormReader {
public:
    FormReader(const std::string& file, const LineList& lines, const CheckRules& rules)
        : lines_(lines), rules_(rules)
    {
        form_.file = file;
        form_.readable = true;
    }

    CheckedForm Read()
    {
        for (std::size_t i = 0; i < lines_.size(); ++i)
            ReadLine(i);
        // Blocks left on the stack after the last line mean that the text ended before their
        // "end".
        if (!open_.empty())
            CutShort();
        return std::move(form_);
    }

private:
    struct Open {
        // True for a collection item, false for an object.
        bool item;
        // Index into the form's objects; for an item, the object whose collection it is in.
        std::size_t object;
    };

    void ReadLine(std::size_t i)
    {
        const std::string_view line = lines_[i];
        // Lines of an unfinished value are taken before the line is classified. Otherwise a line
        // of a long string that reads like "end" would close a block.
        if (value_.Open() && value_.Takes(line)) {
            if (LeavesStringOpen(line) && valueOwner_ && !open_.empty())
                Note(FindingKind::UnclosedString, i, *valueOwner_);
            return;
        }
        switch (ClassifyBlockLine(line)) {
        case LineKind::Opener: {
            const HeaderFacts facts = SplitHeader(Trim(line));
            const std::size_t index = form_.objects.size();
            // An object with nothing open around it is its own parent. Later code relies on this
            // and tests "parent < o" to know whether there is a real parent.
            const std::size_t parent = open_.empty() ? index : open_.back().object;
            form_.objects.push_back({std::string(facts.name), std::string(facts.type), i + 1, facts.kind, parent});
            open_.push_back({false, index});
            return;
        }
        case LineKind::Item:
            // Items go on the same stack as objects, so that an item's "end" closes the item and
            // not the object around it.
            open_.push_back({true, open_.empty() ? 0 : open_.back().object});
            return;
        case LineKind::BlockEnd:
            // An "end" too many is passed over instead of popping an empty stack.
            if (!open_.empty())
                open_.pop_back();
            return;
        default:
            break;
        }
        const std::optional<PropertyLine> property = ReadProperty(line, i);
        if (!property) {
            // Inside a block, a line that is neither a block line, a property nor part of a value
            // is reported; blank lines are let through.
            if (!open_.empty() && !Trim(line).empty())
                Note(FindingKind::LooseText, i, {});
            return;
        }
        // Done even when no object is open, so that the further lines of such a value are still
        // recognised as its own. The owner is kept for findings on those later lines.
        value_.Start(property->value);
        valueOwner_ = *property;
        if (open_.empty())
            return;
        if (LeavesStringOpen(property->value))
            Note(FindingKind::UnclosedString, i, *property);
        Consider(*property, open_.back());
    }

    // A finding at line index I in the innermost object open.
    void Note(FindingKind kind, std::size_t i, const std::optional<PropertyLine>& property)
    {
        // Needs at least one open block; the callers make sure of that first. For an item, the
        // finding names the object that holds the collection.
        const CheckedObject& owner = form_.objects[open_.back().object];
        CheckFinding finding;
        finding.kind = kind;
        finding.file = form_.file;
        finding.line = i + 1;
        finding.object = owner.name;
        finding.className = owner.className;
        if (property)
            finding.property = std::string(property->name);
        form_.findings.push_back(std::move(finding));
    }

    // Sorts one property into the lists that the project stage looks up later. Deny rules and the
    // class table apply only to an object's own properties, because the properties of a collection
    // item belong to the item's class, which the form does not name.
    void Consider(const PropertyLine& property, const Open& in)
    {
        const CheckedObject& owner = form_.objects[in.object];
        if (!in.item)
            Deny(property, owner);
        // The comparison with false matters: for a class the table does not know, HasProperty
        // gives no value, which is not equal to false, so nothing is reported.
        if (!in.item && ClassLibraryOfForm(form_.file) == ClassLibrary::Lcl
            && LclClassTable().HasProperty(owner.className, property.name) == false)
            Note(FindingKind::MissingProperty, property.line, property);
        NamedValue named{property.line + 1, in.object, std::string(property.name), std::string(property.value)};
        // A plain name is kept only when its property is named like an event or is a known
        // reference property. Others, such as Align = alClient, are passed over, as they are
        // mostly constants.
        if (IsIdentifier(property.value)) {
            if (IsValueWord(property.value))
                return;
            if (IsEventName(property.name))
                form_.events.push_back(std::move(named));
            else if (IsReferenceProperty(property.name))
                form_.references.push_back(std::move(named));
        } else if (IsDottedIdentifier(property.value)
                   && std::count(property.value.begin(), property.value.end(), '.') == 1) {
            // A value of two names with one dot, such as DataModule1.Query1, counts as a reference
            // under whatever property it stands.
            form_.references.push_back(std::move(named));
        }
    }

    bool IsReferenceProperty(std::string_view name) const
    {
        const std::string_view last = LastPart(name);
        // A listed name fits either the last part or the whole name: "Images" covers
        // "Properties.Images", and a rule may also spell out the dotted name.
        const auto same = [&](const std::string& known) { return SameIgnoringCase(known, last) || SameIgnoringCase(known, name); };
        return std::any_of(UsualReferenceProperties().begin(), UsualReferenceProperties().end(), same)
               || std::any_of(rules_.referenceProperties.begin(), rules_.referenceProperties.end(), same);
    }

    void Deny(const PropertyLine& property, const CheckedObject& owner)
    {
        // The rules are independent, so a property that two of them forbid gives two findings. The
        // value compared is what stands on the property's first line.
        for (const DenyRule& rule : rules_.deny) {
            if ((rule.className == "*" || SameIgnoringCase(rule.className, owner.className))
                && SameIgnoringCase(rule.property, property.name) && SameIgnoringCase(rule.value, property.value)) {
                CheckFinding finding;
                finding.kind = FindingKind::DeniedProperty;
                finding.file = form_.file;
                finding.line = property.line + 1;
                finding.object = owner.name;
                finding.className = owner.className;
                finding.property = std::string(property.name);
                finding.value = std::string(property.value);
                finding.rule = rule.text;
                form_.findings.push_back(std::move(finding));
            }
        }
    }

    // The innermost object still open when the lines ran out.
    void CutShort()
    {
        // Passes over open collection items to reach the object around them. The finding points at
        // that object's header, not at the end of the text, since the header shows which block
        // lacks its "end".
        auto open = open_.rbegin();
        while (open != open_.rend() && open->item)
            ++open;
        const CheckedObject& object = form_.objects[open == open_.rend() ? open_.back().object : open->object];
        CheckFinding finding;
        finding.kind = FindingKind::CutShort;
        finding.file = form_.file;
        finding.line = object.line;
        finding.object = object.name;
        finding.className = object.className;
        form_.findings.push_back(std::move(finding));
    }

    const LineList& lines_;
    const CheckRules& rules_;
    CheckedForm form_;
    std::vector<Open> open_;
    ValueExtent value_;
    std::optional<PropertyLine> valueOwner_;  // the property whose value is read
};

// The file name's base: no folders, no extension, in lower case.
std::string BaseName(std::string_view path)
{
    // Both kinds of slash end a folder, and only the last extension goes: "src\Main.dfm" gives
    // "main", while "Vcl.Grids.pas" gives "vcl.grids", the same form in which UsedUnits writes a
    // dotted unit name.
    const std::size_t slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos)
        path.remove_prefix(slash + 1);
    const std::size_t dot = path.rfind('.');
    return Lower(path.substr(0, dot));
}

std::vector<std::string> UsedUnits(std::string_view text, UnitLanguage language)
{
    std::vector<std::string> used;
    const std::vector<UnitToken> tokens = TokenizeUnit(text, language);
    if (language == UnitLanguage::Cpp) {
        for (const UnitToken& token : tokens) {
            const std::string_view directive = token.In(text);
            const std::size_t open = directive.find_first_of("\"<");
            // Takes the text between the delimiters: in #include "forms/Main.h" the quote stands
            // at 9 and its partner at 22, so 12 characters are cut out and BaseName makes "main"
            // of them.
            if (token.kind == UnitTokenKind::Directive && directive.find("include") != std::string_view::npos
                && open != std::string_view::npos)
                used.push_back(BaseName(directive.substr(open + 1, directive.find_first_of("\">", open + 1) - open - 1)));
        }
        return used;
    }
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != UnitTokenKind::Word || !SameIgnoringCase(tokens[i].In(text), "uses"))
            continue;
        std::string name;  // dotted names come as words and dots
        // Collects one name up to a comma or the semicolon. "uses Forms, Vcl.Grids, Main in
        // 'Main.pas';" gives forms, vcl.grids and main: the word "in" is left out, and the last
        // name is added after the loop because no comma follows it. The outer loop then goes on,
        // so a second uses clause is read as well.
        for (++i; i < tokens.size() && tokens[i].In(text) != ";"; ++i) {
            const std::string_view word = tokens[i].In(text);
            if (tokens[i].kind == UnitTokenKind::Word && !SameIgnoringCase(word, "in"))
                name += Lower(word);
            else if (word == ".")
                name += '.';
            else if (word == "," && !name.empty())
                used.push_back(std::exchange(name, std::string()));
        }
        if (!name.empty())
            used.push_back(name);
    }
    return used;
}

// The form class and its ancestors that the unit declares too.
void ReadUnit(const UnitText& text, CheckedForm& form)
{
    CheckedUnit& unit = form.unit;
    // The form's code page is passed along when the unit's encoding is worked out, except when the
    // form is in UTF-8 and so says nothing about a code page.
    unit.encoding = EncodingOfText(text.text, form.encoding.utf8 ? std::nullopt : form.encoding.codePage);
    unit.path = text.path;
    unit.language = text.language;
    std::string className = form.RootClass();
    // Climbs from the form class through parents declared in the same unit, scanning the unit once
    // for each. The limit of 16 also ends a chain of classes that goes round.
    for (int depth = 0; depth < 16; ++depth) {
        const UnitScan scan = ScanUnit(text.text, text.language, className);
        if (!scan.classFound)
            break;
        // Field names and lines are taken from the form class alone and kept in step, one line for
        // each name. Field types and methods are gathered from its ancestors too.
        if (depth == 0) {
            unit.classFound = true;
            for (const UnitField& field : scan.fields) {
                unit.fieldNames.push_back(field.name);
                unit.fieldLines.push_back(field.line);
            }
        }
        for (const UnitField& field : scan.fields)
            unit.fieldTypes.emplace_back(TypeBaseName(field.type));
        for (const UnitMethod& method : scan.methods)
            unit.methods.push_back(method.name);
        ++unit.classesInUnit;
        className = std::string(TypeBaseName(scan.formClass.parent));
        // Overwritten on every round, so it ends as the parent the climb could not follow. With
        // TMain under TBase and TBase under TForm in one unit, classesInUnit is 2 and this is
        // TForm.
        unit.parentOutside = className;
        if (className.empty())
            break;
    }
    unit.usedUnits = UsedUnits(text.text, text.language);
}

void FieldsWithoutObjects(CheckedForm& form)
{
    // Holds the objects at every depth, those inside frames included, so a field is matched by
    // name wherever its object stands.
    std::unordered_set<std::string> names;
    for (const CheckedObject& object : form.objects) {
        if (std::optional<std::string> key = NameKey(object.name, form.encoding))
            names.insert(std::move(*key));
    }
    for (std::size_t f = 0; f < form.unit.fieldNames.size(); ++f) {
        const std::optional<std::string> key = NameKey(form.unit.fieldNames[f], form.unit.encoding);
        // A field name that can not be read in the unit's encoding is passed over, as it can not
        // be compared.
        if (!key || names.count(*key) != 0)
            continue;
        CheckFinding finding;
        finding.kind = FindingKind::FieldWithoutObject;
        // This finding points into the unit, where the field is declared, and not into the form.
        finding.file = form.unit.path;
        finding.line = form.unit.fieldLines[f];
        finding.object = form.unit.fieldNames[f];
        finding.className = form.RootClass();
        form.findings.push_back(std::move(finding));
    }
}

// Classes of the form libraries that declare no methods a form's events
// are bound to: a form class's line of ancestry ends there, whole.
bool IsLibraryFormClass(std::string_view name)
{
    static const char* const known[] = {"TForm", "TCustomForm", "TFrame", "TCustomFrame", "TDataModule",
                                        "TCustomDataModule", "TService", "TWebModule", "TPropertyPage"};
    // Reaching one of these classes counts as having seen the whole ancestry, although its source
    // is not among the forms.
    return std::any_of(std::begin(known), std::end(known), [&](const char* k) { return SameIgnoringCase(k, name); });
}

using NameSet = std::unordered_set<std::string>;

// What a form holds, its ancestors and frames included, and whether every
// one of them was found.
struct Holdings {
    NameSet names;        // objects, in lower case
    NameSet methods;      // of the form class and its ancestors, in lower case
    NameSet fieldTypes;   // likewise
    bool ancestorsFound = true;  // the objects an ancestor form holds are known
    bool framesFound = true;     // those of every frame are
    bool classesFound = true;    // the methods and fields of every ancestor class are

    // Only when this holds does a name missing from the set mean that the object does not exist.
    bool NamesKnown() const { return ancestorsFound && framesFound; }
};

// Answers questions across all forms by index into the list it was given, which must stay
// unchanged while the view exists. What a form holds is worked out once and kept; the frame tables
// belong to the form under check and are rebuilt for each.
class ProjectView {
public:
    explicit ProjectView(const std::vector<CheckedForm>& forms) : forms_(forms), memo_(forms.size()), visiting_(forms.size())
    {
        for (std::size_t f = 0; f < forms.size(); ++f) {
            if (!forms[f].readable)
                continue;
            // Several forms may share a class or root name, so a list is kept for each. Unreadable
            // forms are left out, so lookups by name do not lead to a form without objects.
            byClass_[Lower(forms[f].RootClass())].push_back(f);
            byRoot_[Lower(forms[f].RootName())].push_back(f);
        }
    }

    void Check(std::size_t f, std::vector<CheckFinding>& findings)
    {
        const CheckedForm& form = forms_[f];
        findings.insert(findings.end(), form.findings.begin(), form.findings.end());
        if (!form.readable)
            return;
        // Both tables must be ready before the checks below, which read them through ScopeOf,
        // OuterFrame and ChainFrom.
        frames_ = InnermostFrames(form);
        chains_.assign(form.objects.size(), std::nullopt);
        Duplicates(form, findings);
        // The reference stays good while further forms are worked out, because the memo has its
        // full size from the start and is not resized.
        const Holdings& holdings = Of(f);
        References(form, holdings, findings);
        // Without the form's class in a unit there are no declarations to compare handlers and
        // fields with.
        if (form.unit.classFound) {
            Handlers(form, holdings, findings);
            ClassesWithoutFields(form, holdings, findings);
        }
    }

private:
    const std::vector<std::size_t>* FormsOfClass(std::string_view name) const
    {
        const auto found = byClass_.find(Lower(name));
        return found == byClass_.end() ? nullptr : &found->second;
    }

    // An object whose own objects are in a scope of their own: an inline
    // frame, or an inherited object whose class is a form of the project
    // (a frame an ancestor placed).
    bool IsFrame(const CheckedForm& form, std::size_t o) const
    {
        const CheckedObject& object = form.objects[o];
        // The root is ruled out first: in an inherited form its kind is Inherited and its class is
        // one of the project's, so it would otherwise pass for a frame within itself.
        if (o == 0)
            return false;
        return object.kind == ObjectKind::Inline || (object.kind == ObjectKind::Inherited && FormsOfClass(object.className));
    }

    static constexpr std::size_t NoFrame = static_cast<std::size_t>(-1);

    // For each object, the innermost frame it is or stands in (NoFrame for
    // none); found in one pass, as parents come before their objects, so
    // deep nesting costs no more than wide.
    std::vector<std::size_t> InnermostFrames(const CheckedForm& form) const
    {
        std::vector<std::size_t> frames(form.objects.size(), NoFrame);
        for (std::size_t o = 1; o < form.objects.size(); ++o) {
            const std::size_t parent = form.objects[o].parent;
            // With a root 0, an inline frame 1 in it and an edit 2 in the frame, the result is
            // NoFrame, 1, 1. The test on the parent also covers an object that is its own parent.
            frames[o] = IsFrame(form, o) ? o : parent < o ? frames[parent] : NoFrame;
        }
        return frames;
    }

    // The frame around the one at Frame, or NoFrame.
    std::size_t OuterFrame(const CheckedForm& form, std::size_t frame) const
    {
        // Reads frames_, so it can be asked only about the form being checked.
        const std::size_t parent = form.objects[frame].parent;
        return parent < frame ? frames_[parent] : NoFrame;
    }

    std::size_t ScopeOf(const CheckedForm& form, std::size_t o) const
    {
        // Starts from the parent, since a frame's own name belongs to the scope around it and only
        // its contents are inside. Scope 0 is the form itself; it can not be confused with a
        // frame, as object 0 never is one.
        const std::size_t parent = form.objects[o].parent;
        const std::size_t frame = parent < o ? frames_[parent] : NoFrame;
        return frame == NoFrame ? 0 : frame;
    }

    const Holdings& Of(std::size_t f)
    {
        if (memo_[f])
            return *memo_[f];
        static const Holdings unknown = [] {
            Holdings h;
            // With all flags down and no names, this answer makes the callers stay silent instead
            // of reporting something missing.
            h.ancestorsFound = h.framesFound = h.classesFound = false;
            return h;
        }();
        if (visiting_[f])
            return unknown;  // a form among its own ancestors or frames
        // Marked before Gather runs, because Gather comes back here for ancestors and frames and
        // would otherwise recurse without end when forms refer to each other in a circle.
        visiting_[f] = true;
        memo_[f] = Gather(f);
        visiting_[f] = false;
        return *memo_[f];
    }

    // Joins what the form itself holds with what its frames and ancestors hold. Needs at least one
    // object, which readable forms have, since ReadCheckedForm turns a form without any into an
    // unreadable one.
    Holdings Gather(std::size_t f)
    {
        const CheckedForm& form = forms_[f];
        Holdings h;
        for (std::size_t o = 0; o < form.objects.size(); ++o) {
            h.names.insert(Lower(form.objects[o].name));
            if (!IsFrame(form, o))
                continue;
            const std::vector<std::size_t>* frames = FormsOfClass(form.objects[o].className);
            // A frame whose class is no form here may hold any names, so the form's own list can
            // no longer be called complete.
            if (!frames) {
                h.framesFound = false;
                continue;
            }
            // All forms of the frame's class are joined, as it is not known which is meant. That
            // can only make a lookup succeed more often, so it adds no false findings.
            for (std::size_t frame : *frames) {
                const Holdings& inner = Of(frame);
                h.names.insert(inner.names.begin(), inner.names.end());
                h.framesFound = h.framesFound && inner.NamesKnown();
            }
        }
        const CheckedUnit& unit = form.unit;
        // A name that can not be converted is still entered by its raw bytes, so that it is not
        // lost from the set.
        for (const std::string& method : unit.methods)
            h.methods.insert(NameKey(method, unit.encoding).value_or(Lower(method)));
        for (const std::string& type : unit.fieldTypes)
            h.fieldTypes.insert(Lower(type));
        const std::vector<std::size_t>* ancestors = unit.classFound ? FormsOfClass(unit.parentOutside) : nullptr;
        const bool inherited = form.objects.front().kind == ObjectKind::Inherited;
        // A form that is not inherited lists its own objects in full. An inherited one gives only
        // its changes, so the ancestor's form is needed as well.
        h.ancestorsFound = !inherited || ancestors;
        h.classesFound = unit.classFound && (ancestors || IsLibraryFormClass(unit.parentOutside));
        if (ancestors) {
            for (std::size_t a : *ancestors) {
                const Holdings& up = Of(a);
                // Objects come down only when the form's text is inherited, while methods and
                // field types come down with the class in either case.
                if (inherited) {
                    h.names.insert(up.names.begin(), up.names.end());
                    h.ancestorsFound = h.ancestorsFound && up.NamesKnown();
                }
                h.methods.insert(up.methods.begin(), up.methods.end());
                h.fieldTypes.insert(up.fieldTypes.begin(), up.fieldTypes.end());
                h.classesFound = h.classesFound && up.classesFound;
            }
        }
        return h;
    }

    CheckFinding At(const CheckedForm& form, FindingKind kind, const NamedValue& value) const
    {
        // The value's owner is an index into the objects of this same form.
        CheckFinding finding;
        finding.kind = kind;
        finding.file = form.file;
        finding.line = value.line;
        finding.object = form.objects[value.owner].name;
        finding.className = form.objects[value.owner].className;
        finding.property = value.property;
        finding.value = value.value;
        return finding;
    }

    void Duplicates(const CheckedForm& form, std::vector<CheckFinding>& findings) const
    {
        // The scope is part of the key, so an Edit1 in the form and an Edit1 in a frame do not
        // clash.
        std::map<std::pair<std::size_t, std::string>, std::size_t> first;  // scope and name: the first object
        for (std::size_t o = 1; o < form.objects.size(); ++o) {
            const CheckedObject& object = form.objects[o];
            if (object.name.empty())
                continue;
            // When the key is there already, emplace changes nothing and returns the first entry,
            // so a third object of the name is also reported against the first.
            const auto [at, added] = first.emplace(std::make_pair(ScopeOf(form, o), Lower(object.name)), o);
            if (added)
                continue;
            CheckFinding finding;
            finding.kind = FindingKind::DuplicateName;
            finding.file = form.file;
            finding.line = object.line;
            finding.object = object.name;
            finding.className = object.className;
            finding.firstLine = form.objects[at->second].line;
            findings.push_back(std::move(finding));
        }
    }

    // Whether every frame from the one at Frame outwards is in the project
    // with all it holds, and whether the classes of each are found.
    struct FrameChain {
        bool known = true;
        bool classesFound = true;
    };
    // Gives the combined answer for a frame and those around it, keeping it in chains_ so that
    // many objects in one frame cost a single walk.
    FrameChain ChainFrom(const CheckedForm& form, std::size_t frame)
    {
        if (frame == NoFrame)
            return FrameChain{};
        // Worked out from the outermost frame in, each once.
        std::vector<std::size_t> open;
        // Climbs until it meets a frame already worked out or runs out of frames. Going back
        // through the list in reverse then finds the outer frame's answer ready each time, without
        // recursion however deep the nesting is.
        for (std::size_t at = frame; at != NoFrame && !chains_[at]; at = OuterFrame(form, at))
            open.push_back(at);
        for (auto at = open.rbegin(); at != open.rend(); ++at) {
            const std::size_t outer = OuterFrame(form, *at);
            FrameChain chain = outer == NoFrame ? FrameChain{} : *chains_[outer];
            const std::vector<std::size_t>* forms = FormsOfClass(form.objects[*at].className);
            if (!forms)
                chain.known = chain.classesFound = false;
            for (std::size_t f = 0; forms && f < forms->size(); ++f) {
                const Holdings& inner = Of((*forms)[f]);
                // With several forms of the class, one that is not fully known is enough to make
                // the answer uncertain.
                chain.known = chain.known && inner.NamesKnown();
                chain.classesFound = chain.classesFound && inner.classesFound;
            }
            chains_[*at] = chain;
        }
        return *chains_[frame];
    }

    // Whether a method of that lower-case name is declared by a frame
    // around the object.
    bool FrameDeclares(const CheckedForm& form, std::size_t o, const std::string& method)
    {
        // Begins with the object's own entry, which for a frame is the frame itself, so an event
        // set on a frame may name a method of the frame's class. The method must be a key as
        // NameKey makes it, since it is looked up in sets filled that way.
        for (std::size_t frame = frames_[o]; frame != NoFrame; frame = OuterFrame(form, frame)) {
            const std::vector<std::size_t>* forms = FormsOfClass(form.objects[frame].className);
            for (std::size_t f = 0; forms && f < forms->size(); ++f) {
                if (Of((*forms)[f]).methods.count(method) != 0)
                    return true;
            }
        }
        return false;
    }

    void References(const CheckedForm& form, const Holdings& holdings, std::vector<CheckFinding>& findings)
    {
        for (const NamedValue& value : form.references) {
            const std::size_t dot = value.value.find('.');
            if (dot != std::string::npos) {
                Qualified(form, holdings, value, dot, findings);
                continue;
            }
            const std::string name = Lower(value.value);
            // A bare name may mean an object held by the form or the root of any form in the
            // project.
            if (holdings.names.count(name) != 0 || byRoot_.count(name) != 0)
                continue;
            // Only the ancestors and the frames around this object have to be known. An unknown
            // frame elsewhere in the form does not silence the finding.
            if (holdings.ancestorsFound && ChainFrom(form, frames_[value.owner]).known)
                findings.push_back(At(form, FindingKind::MissingReference, value));
        }
    }

    // "Form.Object": an error only when every form of that root name is
    // known whole and none holds the object.
    void Qualified(const CheckedForm& form, const Holdings& holdings, const NamedValue& value, std::size_t dot,
                   std::vector<CheckFinding>& findings)
    {
        // For "DataModule1.Query1" the root is "datamodule1" and the object "query1". If that root
        // is in DataMod.dfm, it counts when this form's unit uses DataMod.
        const std::string root = Lower(value.value.substr(0, dot));
        const std::string object = Lower(value.value.substr(dot + 1));
        const auto forms = byRoot_.find(root);
        // A frame of this form named first ("Frame1.Edit1") is no form.
        if (forms == byRoot_.end() || (holdings.names.count(root) != 0 && !SameIgnoringCase(root, form.RootName())))
            return;
        const std::vector<std::string>& used = form.unit.usedUnits;
        bool named = false;
        for (std::size_t f : forms->second) {
            // A form of that name elsewhere in the paths may be another
            // program's: only the form itself and the forms of units its unit
            // uses count.
            const bool related = &forms_[f] == &form
                                 || std::find(used.begin(), used.end(), BaseName(forms_[f].file)) != used.end();
            if (!related)
                continue;
            named = true;
            const Holdings& other = Of(f);
            // One candidate that holds the object, or that might hold it, settles the matter in
            // favour of the reference.
            if (other.names.count(object) != 0 || !other.NamesKnown())
                return;
        }
        // Still false when the root name belongs only to forms this unit does not use; then
        // nothing is reported.
        if (named)
            findings.push_back(At(form, FindingKind::MissingReference, value));
    }

    void Handlers(const CheckedForm& form, const Holdings& holdings, std::vector<CheckFinding>& findings)
    {
        // A handler may be declared by any ancestor class, so one class that can not be found
        // makes the whole check pointless.
        if (!holdings.classesFound)
            return;
        for (const NamedValue& event : form.events) {
            const std::optional<std::string> key = NameKey(event.value, form.encoding);
            // A name beyond ASCII that the unit's code page could not spell
            // proves nothing either.
            if (!key || holdings.methods.count(*key) != 0 || !NameInUtf8(event.value, form.unit.encoding))
                continue;
            const std::string& name = *key;
            // An object in a frame may be bound to a method of the frame's class, so the classes
            // of the frames around it must be known too and must lack the method.
            if (!ChainFrom(form, frames_[event.owner]).classesFound || FrameDeclares(form, event.owner, name))
                continue;
            // A value that looks like a constant gets a kind of its own, which LevelOf ranks as a
            // warning and not as an error.
            const bool constant = LooksLikeConstant(event.value, event.property);
            CheckFinding finding = At(form, constant ? FindingKind::HandlerOrConstant : FindingKind::MissingHandler, event);
            finding.object = form.objects[event.owner].name;
            // Replaces the component's class set by At with the form's, because the form's class
            // is where the method was expected.
            finding.className = form.RootClass();
            // True when more than the form class was searched: either its unit declares ancestors
            // of it, or its parent is not one of the library's own form classes.
            finding.ancestors = form.unit.classesInUnit > 1 || !IsLibraryFormClass(form.unit.parentOutside);
            findings.push_back(std::move(finding));
        }
    }

    void ClassesWithoutFields(const CheckedForm& form, const Holdings& holdings, std::vector<CheckFinding>& findings) const
    {
        // Filled from the form class's own fields only; a field inherited from an ancestor counts
        // through its type further down.
        NameSet fields;
        for (const std::string& name : form.unit.fieldNames)
            fields.insert(NameKey(name, form.unit.encoding).value_or(Lower(name)));
        for (std::size_t o = 1; o < form.objects.size(); ++o) {
            const CheckedObject& object = form.objects[o];
            // An unnamed object is made by its parent (a notebook's pages),
            // which registers its class.
            if (object.name.empty() || object.kind == ObjectKind::Inherited || ScopeOf(form, o) != 0
                || fields.count(NameKey(object.name, form.encoding).value_or(Lower(object.name))) != 0)
                continue;
            // One field of the same class is enough, under whatever name and in whichever class of
            // the ancestry. When some ancestor is not found, such a field may be there, so nothing
            // is reported.
            if (holdings.fieldTypes.count(Lower(object.className)) != 0 || !holdings.classesFound)
                continue;
            CheckFinding finding;
            finding.kind = FindingKind::ClassWithoutField;
            finding.file = form.file;
            finding.line = object.line;
            finding.object = object.name;
            finding.className = object.className;
            // The value carries the form's class here, because className is already used for the
            // object's.
            finding.value = form.RootClass();
            findings.push_back(std::move(finding));
        }
    }

    const std::vector<CheckedForm>& forms_;
    std::unordered_map<std::string, std::vector<std::size_t>> byClass_;
    std::unordered_map<std::string, std::vector<std::size_t>> byRoot_;
    std::vector<std::optional<Holdings>> memo_;
    // Marks the forms whose Gather is under way.
    std::vector<char> visiting_;
    std::vector<std::size_t> frames_;               // of the form being checked: InnermostFrames
    std::vector<std::optional<FrameChain>> chains_;  // of its frames, as worked out
};

} // namespace

FindingLevel LevelOf(FindingKind kind)
{
    switch (kind) {
    case FindingKind::FieldWithoutObject:
    case FindingKind::ClassWithoutField:
    case FindingKind::HandlerOrConstant:
        return FindingLevel::Warning;
    // A newly added kind counts as an error until it is listed above.
    default:
        return FindingLevel::Error;
    }
}

std::optional<DenyRule> ReadDenyRule(std::string_view text)
{
    // Splits at the first "=" and then at the first dot to its left: "TButton.Font.Name = Arial"
    // gives the class TButton, the property Font.Name and the value Arial. Later equals signs stay
    // in the value.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    const std::string_view left = Trim(text.substr(0, equals));
    const std::string_view value = Trim(text.substr(equals + 1));
    const std::size_t dot = left.find('.');
    if (dot == std::string_view::npos || value.empty())
        return std::nullopt;
    const std::string_view className = left.substr(0, dot);
    const std::string_view property = left.substr(dot + 1);
    if ((className != "*" && !IsIdentifier(className)) || !IsDottedIdentifier(property) || property.back() == '.')
        return std::nullopt;
    // The rule is kept as it was written too, since findings quote it.
    return DenyRule{std::string(className), std::string(property), std::string(value), std::string(text)};
}

const std::vector<std::string>& UsualReferenceProperties()
{
    // Compared without regard to case; a caller's own names from the rules are used in addition to
    // these, not instead of them.
    static const std::vector<std::string> names = {
        "FocusControl", "ActivePage", "PopupMenu", "Images", "LargeImages", "SmallImages", "StateImages", "DataSource",
        "DataSet", "Action", "ActiveControl", "Associate", "Menu", "MasterSource", "Connection"};
    return names;
}

CheckedForm ReadCheckedForm(const std::string& file, const LineList& lines, const std::optional<UnitText>& unit,
                            const CheckRules& rules)
{
    CheckedForm form = FormReader(file, lines, rules).Read();
    // Must be set before the unit is read: ReadUnit and FieldsWithoutObjects both use the form's
    // encoding.
    form.encoding = EncodingOfText(lines.Joined(), StatedCodePage(lines));
    // Text without a single object is no form. What the reader noted is dropped in favour of the
    // one finding that UnreadableForm puts in, which is why front() is there to be marked.
    if (form.objects.empty()) {
        LoadStatus none;
        CheckedForm empty = UnreadableForm(file, none);
        empty.findings.front().noForm = true;
        return empty;
    }
    // Without a unit the form is still checked, only not against any declarations.
    if (unit) {
        ReadUnit(*unit, form);
        FieldsWithoutObjects(form);
    }
    return form;
}

CheckedForm UnreadableForm(const std::string& file, const LoadStatus& status)
{
    CheckedForm form;
    form.file = file;
    CheckFinding finding;
    finding.kind = FindingKind::UnreadableForm;
    finding.file = file;
    finding.line = status.failure == LoadFailure::Layout && status.layout.line > 0 ? status.layout.line : 1;
    finding.load = status;
    form.findings.push_back(std::move(finding));
    return form;
}

void CheckBinaryForm(CheckedForm& form, const GitTextAttributes& attributes, bool hasNul)
{
    // Nothing is wrong as long as the attributes keep Git from treating the file as text. The
    // deciding entry goes into the finding so that the message can name it.
    if (!attributes.TreatsAsText(hasNul))
        return;
    CheckFinding finding;
    finding.kind = FindingKind::BinaryFormAsText;
    finding.file = form.file;
    finding.line = 1;
    finding.attributes = attributes.Decider();
    form.findings.push_back(std::move(finding));
}

std::vector<CheckFinding> CheckProject::Findings() const
{
    std::vector<CheckFinding> findings;
    // One view serves the whole loop, so a base form or frame used by many forms is worked out a
    // single time. The findings come out form by form and are not sorted here.
    ProjectView view(forms_);
    for (std::size_t f = 0; f < forms_.size(); ++f)
        view.Check(f, findings);
    return findings;
}

std::vector<CheckFinding> CheckOneForm(const std::string& file, const LineList& lines, const std::optional<UnitText>& unit,
                                       const CheckRules& rules, bool binary, const GitTextAttributes& attributes)
{
    // The project consists of this form alone, so ancestors and frames from other files count as
    // not found and the checks that need them keep silent.
    CheckProject project;
    CheckedForm form = ReadCheckedForm(file, lines, unit, rules);
    if (binary)
        CheckBinaryForm(form, attributes, true);
    project.Add(std::move(form));
    std::vector<CheckFinding> findings = project.Findings();
    SortFindings(findings);
    return findings;
}

void SortFindings(std::vector<CheckFinding>& findings)
{
    // The sort is stable, so findings on the same line of a file keep the order in which the
    // checks made them.
    std::stable_sort(findings.begin(), findings.end(), [](const CheckFinding& a, const CheckFinding& b) {
        if (a.file != b.file) {
            // Path order: "/" before every other byte, so a folder's files stay together.
            const std::size_t n = std::min(a.file.size(), b.file.size());
            for (std::size_t i = 0; i < n; ++i) {
                if (a.file[i] == b.file[i])
                    continue;
                // Plain byte order would put "a-b.dfm" before "a/z.dfm", since '-' is 0x2D and '/'
                // is 0x2F; here the folder's file comes first.
                if (a.file[i] == '/' || b.file[i] == '/')
                    return a.file[i] == '/';
                // Compared as unsigned, so that bytes beyond ASCII sort after the ASCII ones
                // whether or not char is signed.
                return static_cast<unsigned char>(a.file[i]) < static_cast<unsigned char>(b.file[i]);
            }
            // One path is the beginning of the other, and the shorter goes first.
            return a.file.size() < b.file.size();
        }
        return a.line < b.line;
    });
}
