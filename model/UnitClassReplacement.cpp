#include "UnitClassReplacement.h"

#include "StrTools.h"
#include "UnitTokens.h"
#include "UnitUses.h"

#include <algorithm>
#include <optional>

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

// Adds Unit to the unit's interface uses clause, or an #include of it.
bool AddUnit(std::string& text, UnitLanguage language, const std::string& unit, const UnitUses& uses)
{
    if (std::any_of(uses.units.begin(), uses.units.end(), [&](const NamedUnit& n) { return SameUnit(n.name, unit); }))
        return false;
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

    UnitUses uses = ReadUnitUses(result.text, language);
    if (!request.addUnit.empty())
        result.unitAdded = AddUnit(result.text, language, request.addUnit, uses);
    if (result.unitAdded)  // the lines after the insertion moved
        uses = ReadUnitUses(result.text, language);
    result.remainingUses = ClassUsesIn(result.text, language, request.oldClasses);
    for (const std::string& gone : request.goneClasses) {
        const bool used = std::any_of(result.remainingUses.begin(), result.remainingUses.end(),
                                      [&](const ClassUse& u) { return SameNameAnyCase(u.className, gone); });
        if (used)
            continue;
        std::size_t before = result.mayBeUnneeded.size();
        for (const NamedUnit& unit : uses.units) {
            if (NamedAfter(unit.name, gone))
                result.mayBeUnneeded.push_back({unit.name, gone, unit.line});
        }
        if (result.mayBeUnneeded.size() == before)
            result.mayBeUnneeded.push_back({std::string(), gone, 0});
    }
    return result;
}
