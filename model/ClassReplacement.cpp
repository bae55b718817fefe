/*
 * Works out line edits that give objects of a form text a new class and rename, set or drop their
 * own properties, and then turns such edits into text. PlanClassReplacement passes its targets one
 * after another to a single Planner, which finds an object's own lines, has OwnLineReader group
 * them into properties, and files what becomes of a line under that line's index. The edits come
 * out in ascending line order because a map holds them, and TextWithEdits and LineAfterEdits both
 * depend on that order. The lines themselves are not changed, so indices and views taken from them
 * hold throughout planning.
 */
#include "ClassReplacement.h"

#include "FormLines.h"
#include "FormProperties.h"
#include "ShellPattern.h"
#include "StrTools.h"

#include <algorithm>
#include <map>
#include <optional>

namespace {

// An own property of an object and the lines its value takes.
struct OwnProperty {
    PropertyLine line;  // its first line
    std::size_t last = 0;  // index of the value's last line
};

// The own lines of one object, its header first and its "end" last, with
// the properties among them read.
class OwnLineReader {
public:
    // Keeps references only, so the line list and the index vector must outlive the reader.
    OwnLineReader(const LineList& lines, const std::vector<std::size_t>& own) : lines_(lines), own_(own) {}

    std::vector<OwnProperty> Properties() const
    {
        std::vector<OwnProperty> properties;
        // Starts after the header and stops before the closing "end". An object of just those two
        // lines has no properties, and ValueEnd, called from here, can subtract 2 from the size
        // without going below zero.
        for (std::size_t k = 1; k + 1 < own_.size(); ++k) {
            std::optional<PropertyLine> property = ReadProperty(Line(k), own_[k]);
            if (!property)
                continue;
            const std::size_t end = ValueEnd(k, property->value);
            properties.push_back({*property, own_[end]});
            // Jumps over the rest of the value, so that a line such as "Width = 50" inside a
            // collection item is not taken for a property of the object itself.
            k = end;
        }
        return properties;
    }

private:
    std::string_view Line(std::size_t k) const { return lines_[own_[k]]; }

    // The position among the own lines of the last line of the value that
    // starts at K with Value: a collection "<" up to its "end>", any other
    // value as far as ValueExtent reaches.
    std::size_t ValueEnd(std::size_t k, std::string_view value) const
    {
        const std::size_t last = own_.size() - 2;  // the object's "end" is no value's
        if (value == "<")
            return CollectionEnd(k, last);
        ValueExtent extent;
        extent.Start(value);
        std::size_t j = k;
        // The next line is tested before it is stepped onto, so a line the value does not take is
        // left for the caller to read as the next property.
        while (j < last && extent.Open() && extent.Takes(Line(j + 1)))
            ++j;
        return j;
    }

    std::size_t CollectionEnd(std::size_t k, std::size_t last) const
    {
        for (std::size_t j = k + 1; j <= last; ++j) {
            const std::string_view t = Trim(Line(j));
            if (t == "end>")
                return j;
            // A property inside the collection may hold a collection of its own. Skipping its
            // whole value here keeps the inner "end>" from closing the outer one.
            if (std::optional<PropertyLine> inner = ReadProperty(Line(j), own_[j]))
                j = ValueEnd(j, inner->value);
        }
        // With no "end>" among the own lines, the value is taken to run up to the line before the
        // object's "end".
        return last;
    }

    const LineList& lines_;
    const std::vector<std::size_t>& own_;
};

std::string_view Indentation(std::string_view line)
{
    std::size_t n = 0;
    while (n < line.size() && (line[n] == ' ' || line[n] == '\t'))
        ++n;
    return line.substr(0, n);
}

// Where the class stands in a header line: after the colon, or after the
// keyword of an unnamed object, up to the next space.
std::pair<std::size_t, std::size_t> ClassSpan(std::string_view line)
{
    // Worked example: in "  object Button1: TButton" the keyword ends at 8 and the colon stands at
    // 16, so the class starts at 18 and the span is {18, 7}. In "  object TButton" there is no
    // colon, the search goes on from 8, and the span is {9, 7}.
    std::size_t p = Indentation(line).size();
    const std::size_t keywordEnd = line.find(' ', p);
    // A line with nothing after its keyword gives an empty span at its end, which is still a valid
    // position for std::string::replace.
    if (keywordEnd == std::string_view::npos)
        return {line.size(), 0};
    const std::size_t colon = line.find(':', keywordEnd);
    p = colon == std::string_view::npos ? keywordEnd : colon + 1;
    while (p < line.size() && static_cast<unsigned char>(line[p]) <= 32)
        ++p;
    // A Lazarus child-order marker may follow the class without a blank: "TLabel[0]".
    std::size_t end = p;
    while (end < line.size() && line[end] != ' ' && line[end] != '[')
        ++end;
    return {p, end - p};
}

// Gathers the edits of several objects over the same unchanged lines. After a refused Replace the
// result carries the failure, and the edits gathered until then are still in it:
// PlanClassReplacement throws them away.
class Planner {
public:
    Planner(const LineList& lines, bool keepLineCount) : lines_(lines), keepLineCount_(keepLineCount) {}

    bool Replace(const ReplacementTarget& target)
    {
        const ClearResult scan = ClearableLines(lines_, lines_.size(), target.header);
        // A scan that succeeds but yields no lines is treated as an unclosed object and reported
        // at the header, whose 0-based index becomes a 1-based line by adding 1.
        if (!scan.ok() || scan.lines.empty()) {
            result_.failure = scan.ok() ? ClearFailure::Unclosed : scan.failure;
            result_.errorLine = scan.ok() ? target.header + 1 : scan.errorLine;
            return false;
        }
        // The target's rules pointer is null by default, so the caller must have set it.
        const ReplacementRules& rules = *target.rules;
        const std::string_view headerLine = lines_[target.header];
        const HeaderFacts facts = SplitHeader(Trim(headerLine));
        ReplacedObject object{target.header, std::string(facts.name), std::string(facts.type), rules.newClass, {}};
        const auto [classAt, classSize] = ClassSpan(headerLine);
        std::string header(headerLine);
        // Only the class's own characters are exchanged; the indentation, the name and a
        // child-order marker such as "[0]" stay as written.
        header.replace(classAt, classSize, rules.newClass);
        Set(target.header, {header});

        const std::vector<OwnProperty> properties = OwnLineReader(lines_, scan.lines).Properties();
        // One flag for each set rule. Follow raises it when a property takes the value, and
        // AddMissing writes a new line for the rules whose flag is still down.
        std::vector<bool> setDone(rules.sets.size(), false);
        for (const OwnProperty& property : properties)
            object.properties.push_back(Follow(property, rules, setDone));
        // Has to come after the loop: it needs the final flags, and it may have to extend the edit
        // that Follow filed for the last property.
        AddMissing(target.header, properties, rules, setDone, object);
        result_.objects.push_back(std::move(object));
        return true;
    }

    ClassReplacement Take()
    {
        // Empties the planner, so it is called once, when planning is over.
        for (auto& [line, becomes] : edits_)
            result_.edits.push_back({line, std::move(becomes)});
        return std::move(result_);
    }

private:
    void Set(std::size_t line, std::vector<std::string> becomes) { edits_[line] = std::move(becomes); }

    // Lines [From, To] go, or become empty.
    void Remove(std::size_t from, std::size_t to)
    {
        // Both ends are included. An edit with one empty string leaves an empty line in place,
        // while an edit with no strings takes the line away together with its break.
        for (std::size_t i = from; i <= to; ++i)
            Set(i, keepLineCount_ ? std::vector<std::string>{std::string()} : std::vector<std::string>{});
    }

    // Applies the rules in a fixed order: rename, then set, then drop. A set rule is compared with
    // the name after renaming, so a property renamed to Text also takes a value set for Text. Drop
    // patterns are tried only on a property that was neither renamed nor set, against the name as
    // written.
    PropertyOutcome Follow(const OwnProperty& property, const ReplacementRules& rules, std::vector<bool>& setDone)
    {
        const PropertyLine& first = property.line;
        PropertyOutcome outcome{std::string(first.name), std::string(first.name), PropertyFate::Kept, first.line};
        const auto rename = std::find_if(rules.renames.begin(), rules.renames.end(),
                                         [&](const PropertyRename& r) { return SameIgnoringCase(r.from, first.name); });
        std::string line(lines_[first.line]);
        if (rename != rules.renames.end()) {
            // The name is a view into this very line, so the distance between the two pointers is
            // the name's column.
            const auto nameAt = static_cast<std::size_t>(first.name.data() - lines_[first.line].data());
            line.replace(nameAt, first.name.size(), rename->to);
            outcome.name = rename->to;
            outcome.fate = PropertyFate::Renamed;
        }
        for (std::size_t s = 0; s < rules.sets.size(); ++s) {
            if (setDone[s] || !SameIgnoringCase(rules.sets[s].name, outcome.name))
                continue;
            setDone[s] = true;
            // The value's column was measured in the original line, and a rename shifts it by the
            // change in length. Renaming Caption to Text in "  Caption = 'x'" moves it from 12 to
            // 9. A shorter name makes the unsigned difference wrap, but the sum wraps back to the
            // right column.
            const std::size_t valueAt = first.valueOffset + (line.size() - lines_[first.line].size());
            line = line.substr(0, valueAt) + rules.sets[s].value;
            // The new value stands whole on the first line, so the lines the old value went on
            // over must go, or they would be left as stray text.
            if (property.last > first.line)
                Remove(first.line + 1, property.last);
            Set(first.line, {line});
            outcome.fate = PropertyFate::Set;
            return outcome;
        }
        // Only the first line changes here; the further lines of a long value stay under the new
        // name.
        if (outcome.fate == PropertyFate::Renamed) {
            Set(first.line, {line});
            return outcome;
        }
        const bool dropped = std::any_of(rules.drops.begin(), rules.drops.end(),
                                         [&](const std::string& pattern) { return DropCovers(pattern, first.name); });
        if (dropped) {
            Remove(first.line, property.last);
            outcome.fate = PropertyFate::Dropped;
        }
        // A kept property files no edit, which leaves its bytes untouched.
        return outcome;
    }

    // The sets the object had no property for, as lines after its last
    // property's last line (or its header), indented as its properties.
    void AddMissing(std::size_t header, const std::vector<OwnProperty>& properties, const ReplacementRules& rules,
                    const std::vector<bool>& setDone, ReplacedObject& object)
    {
        const std::size_t after = properties.empty() ? header : properties.back().last;
        const std::string indent = properties.empty() ? std::string(Indentation(lines_[header])) + "  "
                                                      : std::string(Indentation(lines_[properties.front().line.line]));
        std::vector<std::string> added;
        for (std::size_t s = 0; s < rules.sets.size(); ++s) {
            if (setDone[s])
                continue;
            added.push_back(indent + rules.sets[s].name + " = " + rules.sets[s].value);
            object.properties.push_back({rules.sets[s].name, std::string(), PropertyFate::Added, after});
        }
        if (added.empty())
            return;
        // The line to add after may already have an edit, because the last property was itself
        // changed or dropped. That edit is extended; otherwise a new one starts with the original
        // line, which would vanish if it were left out.
        auto edit = edits_.find(after);
        if (edit == edits_.end())
            edit = edits_.emplace(after, std::vector<std::string>{std::string(lines_[after])}).first;
        // A last line that goes leaves no line behind, even when lines are kept.
        if (edit->second.size() == 1 && edit->second.front().empty() && !lines_[after].empty())
            edit->second.clear();
        edit->second.insert(edit->second.end(), added.begin(), added.end());
    }

    const LineList& lines_;
    bool keepLineCount_;
    // Keyed by line index; filing a second edit for a line replaces the first.
    std::map<std::size_t, std::vector<std::string>> edits_;
    ClassReplacement result_;
};

} // namespace

bool DropCovers(const std::string& pattern, std::string_view name)
{
    if (MatchesShellPattern(pattern, std::string(name)))
        return true;
    // Tries the name cut at its dots from left to right. For "Style.Font.Name" the parts tried
    // after the whole name are "Style" and "Style.Font", so the pattern "Style.Font" covers it.
    for (std::size_t dot = name.find('.'); dot != std::string_view::npos; dot = name.find('.', dot + 1)) {
        if (MatchesShellPattern(pattern, std::string(name.substr(0, dot))))
            return true;
    }
    return false;
}

ClassReplacement PlanClassReplacement(const LineList& lines, const std::vector<ReplacementTarget>& targets,
                                      bool keepLineCount)
{
    Planner planner(lines, keepLineCount);
    for (const ReplacementTarget& target : targets) {
        // The first refusal ends the planning, and the edits of targets already handled are
        // cleared with the rest, so a caller never gets half a change.
        if (!planner.Replace(target)) {
            ClassReplacement refused = planner.Take();
            refused.edits.clear();
            refused.objects.clear();
            return refused;
        }
    }
    ClassReplacement result = planner.Take();
    // Targets may come in any order, so the objects need sorting; the edits are in order already.
    std::sort(result.objects.begin(), result.objects.end(),
              [](const ReplacedObject& a, const ReplacedObject& b) { return a.header < b.header; });
    return result;
}

std::string TextWithEdits(const LineList& lines, const std::vector<LineEdit>& edits)
{
    const std::string& joined = lines.Joined();
    std::string text(joined.substr(0, lines.empty() ? joined.size() : lines.Start(0)));  // a byte-order mark
    text.reserve(joined.size() + 64 * edits.size());
    auto edit = edits.begin();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view lineBreak = LineBreakBytes(lines.BreakAsRead(i));
        // One walk through lines and edits together. The edits must be ascending with one per
        // line: an edit that came too late would never match and would hold up those behind it.
        if (edit != edits.end() && edit->line == i) {
            // An edit with no strings appends nothing, so the line's break goes too. If the last
            // line "end" has no break and becomes "end" and "x", the loop writes "end", CR LF,
            // "x", CR LF, and the final two bytes are then cut off.
            for (const std::string& line : edit->becomes)
                text.append(line).append(lineBreak.empty() ? std::string_view("\r\n") : lineBreak);
            // The last line had no break: neither has what stands for it.
            if (lineBreak.empty() && !edit->becomes.empty())
                text.resize(text.size() - 2);
            ++edit;
        } else {
            text.append(lines[i]).append(lineBreak);
        }
    }
    return text;
}

std::size_t LineAfterEdits(const std::vector<LineEdit>& edits, std::size_t index)
{
    std::size_t moved = index;
    for (const LineEdit& edit : edits) {
        if (edit.line >= index)
            break;
        moved = moved + edit.becomes.size() - 1;
    }
    return moved;
}
