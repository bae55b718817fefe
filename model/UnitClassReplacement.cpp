#include "UnitClassReplacement.h"

#include "StrTools.h"
#include "UnitTokens.h"
#include "UnitUses.h"

#include <algorithm>

namespace {

std::string LineBreakOfText(std::string_view text)
{
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos)
        return "\r\n";
    return std::string(text.substr(end, LineBreakLength(text, end)));
}

std::size_t LineEndAt(std::string_view text, std::size_t at)
{
    const std::size_t end = text.find_first_of("\r\n", at);
    return end == std::string_view::npos ? text.size() : end;
}

// A unit named after a class: cxTextEdit for TcxTextEdit, RzPanels for
// TRzPanel, CnSpin for TCnSpinEdit, Mask for TMaskEdit; the last dotted part
// counts, letters of any case alike.
bool NamedAfter(std::string_view unit, std::string_view className)
{
    const std::size_t dot = unit.rfind('.');
    if (dot != std::string_view::npos)
        unit = unit.substr(dot + 1);
    if (className.size() > 1 && (className[0] == 'T' || className[0] == 't'))
        className = className.substr(1);
    const std::size_t common = std::min(unit.size(), className.size());
    return common >= 3 && SameNameAnyCase(unit.substr(0, common), className.substr(0, common))
           && (common == className.size() || (common == unit.size() && common >= 4));
}

// Text with Insert put in at Offset.
std::string Inserted(std::string text, std::size_t offset, std::string_view insert)
{
    text.insert(offset, insert);
    return text;
}

// Adds Unit to the unit's interface uses clause, or an #include of it;
// false when the unit has nowhere to name it.
bool AddUnit(std::string& text, UnitLanguage language, const std::string& unit, const UnitUses& uses)
{
    const std::string lineBreak = LineBreakOfText(text);
    if (language == UnitLanguage::Cpp) {
        const std::string line = "#include \"" + unit + ".hpp\"";
        text = uses.lastInclude ? Inserted(text, LineEndAt(text, *uses.lastInclude), lineBreak + line)
                           : Inserted(text, 0, line + lineBreak);
        return true;
    }
    if (uses.interfaceUsesEnd) {
        text = Inserted(text, *uses.interfaceUsesEnd, ", " + unit);
        return true;
    }
    if (!uses.interfaceEnd)
        return false;
    text = Inserted(text, LineEndAt(text, *uses.interfaceEnd), lineBreak + lineBreak + "uses" + lineBreak + "  " + unit + ";");
    return true;
}

// Whether the unit names standard units with their namespace (Vcl.Forms,
// System.Classes), as units written for Delphi XE2 and later do.
bool NamesUnitsDotted(const UnitUses& uses)
{
    return std::any_of(uses.units.begin(), uses.units.end(), [](const NamedUnit& unit) {
        const std::string_view name = unit.name;
        const std::size_t dot = name.find('.');
        if (dot == std::string_view::npos)
            return false;
        const std::string_view space = name.substr(0, dot);
        return SameNameAnyCase(space, "Vcl") || SameNameAnyCase(space, "System") || SameNameAnyCase(space, "Winapi")
               || SameNameAnyCase(space, "Data") || SameNameAnyCase(space, "FMX");
    });
}

// The unit to name for NewClass: the one given, else the table's, spelled
// as the unit spells the standard units (Vcl.StdCtrls or StdCtrls).
std::string UnitFor(const std::string& newClass, const UnitReplacementRequest& request, bool dotted)
{
    if (!request.addUnit.empty())
        return request.addUnit;
    std::string_view unit = StandardClassUnit(request.library, newClass);
    if (!dotted && request.library == ClassLibrary::Vcl)
        unit = unit.substr(unit.rfind('.') + 1);
    return std::string(unit);
}

// Names the unit of each new class in Text, or, when it is not known and
// no unit named is named after the class, tells it. Returns the uses as
// they are after.
UnitUses AddUnitsOfNewClasses(std::string& text, UnitLanguage language, const UnitReplacementRequest& request,
                              UnitReplacement& result)
{
    UnitUses uses = ReadUnitUses(text, language);
    const bool dotted = NamesUnitsDotted(uses);
    std::vector<std::string> done;
    for (const FieldRetype& retype : request.retypes) {
        const std::string& newClass = retype.newType;
        if (std::any_of(done.begin(), done.end(), [&](const std::string& c) { return SameNameAnyCase(c, newClass); }))
            continue;
        done.push_back(newClass);
        const std::string unit = UnitFor(newClass, request, dotted);
        const auto named = [&](const auto& isIt) { return std::any_of(uses.units.begin(), uses.units.end(), isIt); };
        if (unit.empty()) {
            if (!named([&](const NamedUnit& u) { return NamedAfter(u.name, newClass); }))
                result.notNamed.push_back({newClass, std::string(), uses.addLine});
            continue;
        }
        if (named([&](const NamedUnit& u) { return SameUnit(u.name, unit); }))
            continue;
        if (!AddUnit(text, language, unit, uses)) {
            result.notNamed.push_back({newClass, unit, uses.addLine});
            continue;
        }
        uses = ReadUnitUses(text, language);
        result.added.push_back({unit, request.addUnit.empty() ? newClass : std::string(), 0});
    }
    // At their lines after every insertion.
    for (AddedUnit& added : result.added) {
        const auto named = std::find_if(uses.units.begin(), uses.units.end(), [&](const NamedUnit& u) { return u.name == added.unit; });
        added.line = named == uses.units.end() ? 0 : named->line;
    }
    return uses;
}

} // namespace

std::vector<ClassUse> ClassUsesIn(std::string_view text, UnitLanguage language, const std::vector<std::string>& classes)
{
    std::vector<ClassUse> found;
    for (const NameUse& use : FindNameUses(text, language, classes))
        found.push_back({classes[use.name], use.line});
    return found;
}

UnitReplacement ReplaceClassesInUnit(std::string_view text, UnitLanguage language, const UnitReplacementRequest& request)
{
    UnitReplacement result;
    const UnitScan scan = ScanUnit(text, language, request.formClass);
    result.classFound = scan.classFound;
    if (!scan.classFound)
        return result;
    FieldRetyping retyping = RetypeFields(text, scan, request.retypes);
    result.retyped = std::move(retyping.retyped);
    result.text = std::move(retyping.text);

    UnitUses uses = AddUnitsOfNewClasses(result.text, language, request, result);
    result.remainingUses = ClassUsesIn(result.text, language, request.oldClasses);
    for (const std::string& gone : request.goneClasses) {
        const bool used = std::any_of(result.remainingUses.begin(), result.remainingUses.end(),
                                      [&](const ClassUse& u) { return SameNameAnyCase(u.className, gone); });
        if (used)
            continue;
        std::size_t before = result.mayBeUnneeded.size();
        const std::string_view declaring = StandardClassUnit(request.library, gone);
        for (const NamedUnit& unit : uses.units) {
            if (NamedAfter(unit.name, gone) || (!declaring.empty() && SameUnit(unit.name, declaring)))
                result.mayBeUnneeded.push_back({unit.name, gone, unit.line});
        }
        // Without a unit to name, a unit that never named the class needs
        // no word about it.
        if (result.mayBeUnneeded.size() == before && !ClassUsesIn(text, language, {gone}).empty())
            result.mayBeUnneeded.push_back({std::string(), gone, 0});
    }
    return result;
}
