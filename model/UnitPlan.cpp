#include "UnitPlan.h"

#include "UnitUses.h"

#include <algorithm>
#include <unordered_set>

namespace {

// A name as the language compares names: Pascal's in lower case.
std::string NameKey(std::string_view name, UnitLanguage language)
{
    std::string key(name);
    if (language == UnitLanguage::Pascal) {
        for (char& c : key)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return key;
}

// The classes of the objects the form keeps that no field of the form class
// stands for: the form loader finds their classes through other fields.
std::vector<std::string> ClassesStillNeeded(const FormObjectFacts& form, const UnitScan& scan)
{
    std::unordered_set<std::string> fieldNames;
    for (const UnitField& field : scan.fields)
        fieldNames.insert(NameKey(field.name, UnitLanguage::Pascal));
    std::unordered_set<std::string> seen;
    std::vector<std::string> classes;
    for (std::size_t i = 1; i < form.objects.size(); ++i) {
        const FormObjectFact& object = form.objects[i];
        if (object.removed || (object.ownField && fieldNames.count(NameKey(object.name, UnitLanguage::Pascal)) > 0))
            continue;
        if (seen.insert(NameKey(object.className, UnitLanguage::Pascal)).second)
            classes.push_back(object.className);
    }
    return classes;
}

std::vector<std::string> RemovedFieldNames(const FormObjectFacts& form)
{
    std::vector<std::string> names;
    for (const FormObjectFact& object : form.objects) {
        if (object.removed && object.ownField)
            names.push_back(object.name);
    }
    return names;
}

// One warning per line that uses any of Names, naming each name used there
// once. A uses clause names units, never fields (an object may be named
// like a unit: SynMemo).
void AddUses(std::string_view text, UnitLanguage language, const std::vector<std::string>& names, ByteSpan skip,
             UnitWarningFile file, std::vector<UnitWarning>& warnings)
{
    if (names.empty() || text.empty())
        return;
    const std::vector<ByteSpan> clauses = ReadUnitUses(text, language).clauses;
    for (const NameUse& use : FindNameUses(text, language, names, skip)) {
        if (std::any_of(clauses.begin(), clauses.end(), [&](ByteSpan clause) { return clause.Holds(use.offset); }))
            continue;
        const std::string& name = names[use.name];
        if (warnings.empty() || warnings.back().line != use.line || warnings.back().file != file)
            warnings.push_back({UnitWarningKind::StillUsed, file, use.line, {}, {}});
        std::vector<std::string>& used = warnings.back().names;
        if (std::find(used.begin(), used.end(), name) == used.end())
            used.push_back(name);
    }
}

// The methods of the form class that removed objects were bound to and no
// object the form keeps is.
void AddUnboundHandlers(const FormObjectFacts& form, const UnitScan& scan, std::vector<UnitWarning>& warnings)
{
    std::unordered_set<std::string> boundByRemoved;
    std::unordered_set<std::string> boundByKept;
    for (const FormObjectFact& object : form.objects) {
        for (const std::string& name : object.boundNames)
            (object.removed ? boundByRemoved : boundByKept).insert(NameKey(name, scan.language));
    }
    std::unordered_set<std::string> told;
    for (const UnitMethod& method : scan.methods) {
        const std::string key = NameKey(method.name, scan.language);
        if (boundByRemoved.count(key) > 0 && boundByKept.count(key) == 0 && told.insert(key).second)
            warnings.push_back({UnitWarningKind::HandlerUnbound, UnitWarningFile::Unit, method.line, {method.name}, {}});
    }
}

void AddKept(const FieldRemoval& removal, std::vector<UnitWarning>& warnings)
{
    for (const KeptField& kept : removal.kept) {
        const bool conditional = kept.reason == FieldKeptBecause::InConditional;
        warnings.push_back({conditional ? UnitWarningKind::KeptInConditional : UnitWarningKind::KeptForClass,
                            UnitWarningFile::Unit, kept.line, {kept.name},
                            conditional ? std::string() : std::string(TypeBaseName(kept.type))});
    }
}

// The lines of the form class declaration (in the text after the removal)
// that still name a removed object whose field neither went nor was kept.
void AddNotRemoved(const FormObjectFacts& form, const FieldRemoval& removal, std::string_view text, const UnitScan& after,
                   std::vector<UnitWarning>& warnings)
{
    std::vector<std::string> left;
    for (const std::string& name : RemovedFieldNames(form)) {
        const auto same = [&](const auto& field) { return SameName(field.name, name, after.language); };
        if (std::none_of(removal.removed.begin(), removal.removed.end(), same)
            && std::none_of(removal.kept.begin(), removal.kept.end(), same))
            left.push_back(name);
    }
    for (const NameUse& use : FindNameUses(text, after.language, left)) {
        if (!after.formClass.declaration.Holds(use.offset))
            continue;
        if (warnings.empty() || warnings.back().kind != UnitWarningKind::NotRemoved || warnings.back().line != use.line)
            warnings.push_back({UnitWarningKind::NotRemoved, UnitWarningFile::Unit, use.line, {}, {}});
        std::vector<std::string>& named = warnings.back().names;
        if (std::find(named.begin(), named.end(), left[use.name]) == named.end())
            named.push_back(left[use.name]);
    }
}

} // namespace

namespace {

// The form's names as the unit's bytes spell them: a form saved as UTF-8
// beside a unit in its Windows code page names one field differently. A
// name the unit's code page can not spell stays as it is (and is told of
// as a field not removed, should the unit still name it).
FormObjectFacts InUnitsEncoding(const FormObjectFacts& form, std::string_view unitText)
{
    const NameEncoding unit = EncodingOfText(unitText, form.encoding.utf8 ? std::nullopt : form.encoding.codePage);
    FormObjectFacts facts = form;
    const auto convert = [&](std::string& name) {
        if (std::optional<std::string> spelt = NameInEncoding(name, form.encoding, unit))
            name = std::move(*spelt);
    };
    for (FormObjectFact& object : facts.objects) {
        convert(object.name);
        for (std::string& bound : object.boundNames)
            convert(bound);
    }
    return facts;
}

} // namespace

UnitPlan PlanUnitChange(const FormObjectFacts& original, std::string_view unitText, UnitLanguage language,
                        std::string_view sourceText)
{
    const bool beyondAscii = std::any_of(original.objects.begin(), original.objects.end(),
                                         [](const FormObjectFact& o) { return HasNonAscii(o.name); });
    const FormObjectFacts converted = beyondAscii ? InUnitsEncoding(original, unitText) : FormObjectFacts();
    const FormObjectFacts& form = beyondAscii ? converted : original;
    UnitPlan plan;
    const UnitScan scan = ScanUnit(unitText, language, form.formClass);
    plan.classFound = scan.classFound;
    if (!scan.classFound) {
        plan.text = std::string(unitText);
        return plan;
    }
    FieldRemoval removal = RemoveFields(unitText, scan, RemovedFieldNames(form), ClassesStillNeeded(form, scan));
    const UnitScan after = ScanUnit(removal.text, language, form.formClass);
    std::vector<std::string> gone;
    for (const RemovedField& field : removal.removed)
        gone.push_back(field.name);
    AddUses(removal.text, language, gone, after.formClass.declaration, UnitWarningFile::Unit, plan.warnings);
    AddUnboundHandlers(form, after, plan.warnings);
    AddKept(removal, plan.warnings);
    AddNotRemoved(form, removal, removal.text, after, plan.warnings);
    std::stable_sort(plan.warnings.begin(), plan.warnings.end(),
                     [](const UnitWarning& a, const UnitWarning& b) { return a.line < b.line; });
    AddUses(sourceText, language, gone, {}, UnitWarningFile::Source, plan.warnings);
    plan.text = std::move(removal.text);
    plan.removed = std::move(removal.removed);
    plan.kept = std::move(removal.kept);
    return plan;
}
