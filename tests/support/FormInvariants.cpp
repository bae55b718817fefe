/*
 * Reads a form's lines a second time with a small reader of its own and compares the result with
 * the model's outline, marking and clearing. The Checker's constructor splits the bytes, gives
 * each line a kind and pairs openers with closing lines. Run then builds the model's side,
 * compares lines and outline, and goes on to mark and clear entry by entry. A check that fails
 * writes its message to one shared stream and returns false, which ends the run, so at most one
 * problem is told.
 */
#include "FormInvariants.h"

#include "BlockScan.h"
#include "FormMessages.h"
#include "LineList.h"
#include "Outline.h"
#include "OutlineBuilder.h"
#include "PlainText.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <sstream>
#include <vector>

namespace {

// The line kinds are read here again, from the rules for form files and not
// through the model's classifier, so that a slip there shows as a mismatch.
enum class Kind { Blank, Close, Item, Opener, Other };

// The blank after the keyword keeps longer words out: "object" and "object X" match, "objects"
// does not.
bool StartsWithWord(std::string_view t, std::string_view keyword)
{
    // The first word ends at a blank only; a tab belongs to the word.
    return t == keyword || (t.size() > keyword.size() && t.substr(0, keyword.size()) == keyword
                            && t[keyword.size()] == ' ');
}

Kind KindOf(std::string_view line)
{
    const std::string_view t = TrimControls(line);
    if (t.empty())
        return Kind::Blank;
    // Compared whole and with case kept, so "End" and "end;" both come out as Other.
    if (t == "end" || t == "end>")
        return Kind::Close;
    if (t == "item")
        return Kind::Item;
    if (StartsWithWord(t, "object") || StartsWithWord(t, "inherited") || StartsWithWord(t, "inline"))
        return Kind::Opener;
    return Kind::Other;
}

// A line another reader may take for a block line: one that is a block line
// once case is ignored and every control byte counts as a blank.
bool Ambiguous(std::string_view line)
{
    // "OBJECT Panel1" is Other as it stands and an Opener once lowered, so it is ambiguous;
    // "object Panel1" is an Opener both ways and is not. The casts to unsigned char matter because
    // tolower is undefined for negative values.
    std::string loose(line);
    for (char& c : loose)
        c = static_cast<unsigned char>(c) <= 32 ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return KindOf(line) == Kind::Other && KindOf(loose) != Kind::Other;
}

// Items count here because they need a closing line of their own, although the outline has entries
// for Opener lines only.
bool Opens(Kind kind)
{
    return kind == Kind::Opener || kind == Kind::Item;
}

constexpr std::size_t NoMatch = static_cast<std::size_t>(-1);

// Pairs every closing line with the block it closes, innermost first; any
// "end" closes whatever block is open. Unpaired lines keep NoMatch.
std::vector<std::size_t> MatchBlocks(const std::vector<Kind>& kinds)
{
    // Both directions are stored, so either line of a pair finds the other: object, item, end, end
    // gives 3, 2, 1, 0. A closing line with nothing open is passed over.
    std::vector<std::size_t> match(kinds.size(), NoMatch);
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (Opens(kinds[i])) {
            open.push_back(i);
        } else if (kinds[i] == Kind::Close && !open.empty()) {
            match[i] = open.back();
            match[open.back()] = i;
            open.pop_back();
        }
    }
    return match;
}

bool AllBlanks(std::string_view s)
{
    // Also true for an empty line, so a reported line of length zero passes.
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

// Checks one text once. It keeps a view of the bytes and a reference to the options, so both must
// outlive it. lines_, kinds_ and match_ share one index, the line number counted from 0; messages
// add 1 to it.
class Checker {
public:
    Checker(std::string_view bytes, const InvariantOptions& options)
        : bytes_(bytes), options_(options), lines_(SplitLines(bytes))
    {
        for (std::string_view line : lines_)
            kinds_.push_back(KindOf(line));
        match_ = MatchBlocks(kinds_);
    }

    std::string Run()
    {
        MemoryOutline outline;
        lineCount_ = BuildOutline(bytes_, outline);
        model_ = LineList(std::string(bytes_));
        // Both must pass before the loop: they prove that each HeaderLine names an opener within
        // the text, so taking 1 off cannot wrap and match_ can be indexed with it.
        if (!CheckLines() || !CheckOutline(outline))
            return problem_.str();
        // Raised to 1 because the next line divides by it.
        const std::size_t limit = std::max<std::size_t>(options_.clearLimit, 1);
        // Division rounded up: 10 entries with a limit of 4 give (10 + 3) / 4 = 3, so entries 0,
        // 3, 6 and 9 are cleared.
        const std::size_t stride = (outline.size() + limit - 1) / limit;
        for (std::size_t e = 0; e < outline.size(); ++e) {
            const std::size_t header = outline.HeaderLine(static_cast<Outline::Entry>(e)) - 1;
            const OwnLines marked = ScanOwnLines(model_, lineCount_, header);
            // With the default limit the sum above wraps round for two or more entries and the
            // stride becomes 0. Taking 1 instead avoids a remainder by zero and clears each entry.
            const bool clear = options_.clearEveryEntry && e % std::max<std::size_t>(stride, 1) == 0;
            // Marking goes first because CheckClearing takes the marked lines as its yardstick and
            // needs at least one of them.
            if (!CheckMarking(header, marked) || (clear && !CheckClearing(header, marked)))
                return problem_.str();
        }
        return {};
    }

private:
    std::ostream& Fail() { return problem_; }

    bool CheckLines()
    {
        // The counts are settled before the contents, so that the loop below can index both sides.
        if (lineCount_ != lines_.size()) {
            Fail() << "the outline builder counts " << lineCount_ << " lines, the text has " << lines_.size();
            return false;
        }
        if (model_.size() != lines_.size()) {
            Fail() << "LineList holds " << model_.size() << " lines, the text has " << lines_.size();
            return false;
        }
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (model_[i] != lines_[i]) {
                Fail() << "LineList line " << i + 1 << " differs from the text's line";
                return false;
            }
        }
        return true;
    }

    bool CheckOutline(const MemoryOutline& outline)
    {
        std::vector<std::size_t> openers;
        for (std::size_t i = 0; i < kinds_.size(); ++i) {
            if (kinds_[i] == Kind::Opener)
                openers.push_back(i);
        }
        // With equal counts, entry e must stand for openers[e], which is what the loop below
        // relies on.
        if (outline.size() != openers.size()) {
            Fail() << "the outline has " << outline.size() << " entries for " << openers.size() << " block openers";
            return false;
        }
        if (!outline.expanded()) {
            Fail() << "the outline was not expanded";
            return false;
        }
        // Entries come in file order, one per opener, each naming its line.
        for (std::size_t e = 0; e < openers.size(); ++e) {
            const std::string label = outline.Label(static_cast<Outline::Entry>(e));
            const std::size_t named = outline.HeaderLine(static_cast<Outline::Entry>(e));
            // The opener at index 4 needs a label ending in " : 5". The size test below keeps the
            // subtraction in compare from wrapping.
            const std::string suffix = " : " + std::to_string(openers[e] + 1);
            if (named != openers[e] + 1 || label.size() < suffix.size()
                || label.compare(label.size() - suffix.size(), suffix.size(), suffix) != 0) {
                Fail() << "entry " << e << " is labelled '" << label << "' for the opener on line "
                       << openers[e] + 1;
                return false;
            }
        }
        return CheckNesting(outline);
    }

    // Each entry hangs below the innermost object open at its header. The
    // node stack holds 512 slots, so only forms that stay well below that
    // depth are held to it.
    bool CheckNesting(const MemoryOutline& outline)
    {
        struct Open {
            bool item;
            Outline::Entry entry;
        };
        std::vector<Open> open;
        std::size_t deepest = 0;
        std::vector<Outline::Entry> expected;
        Outline::Entry next = 0;
        for (Kind kind : kinds_) {
            if (kind == Kind::Close) {
                if (!open.empty())
                    open.pop_back();
            } else if (kind == Kind::Item) {
                // Items are pushed too, though they have no entry: otherwise their closing line
                // would pop the object around them.
                open.push_back({true, Outline::NoEntry});
            } else if (kind == Kind::Opener) {
                Outline::Entry parent = Outline::NoEntry;
                // Walks outwards past items, so an object inside a collection item hangs below the
                // object that owns the collection. With no object open, NoEntry stays as the
                // expected parent.
                for (auto it = open.rbegin(); it != open.rend(); ++it) {
                    if (!it->item) {
                        parent = it->entry;
                        break;
                    }
                }
                expected.push_back(parent);
                open.push_back({false, next++});
            }
            deepest = std::max(deepest, open.size());
        }
        // A single place with more than 500 open blocks, items included, lifts this check from the
        // whole form, shallow entries too. Exactly 500 is still checked.
        if (deepest > 500)
            return true;
        for (std::size_t e = 0; e < expected.size(); ++e) {
            if (outline.Parent(static_cast<Outline::Entry>(e)) != expected[e]) {
                Fail() << "entry '" << outline.Label(static_cast<Outline::Entry>(e)) << "' hangs below entry "
                       << outline.Parent(static_cast<Outline::Entry>(e)) << ", not " << expected[e];
                return false;
            }
        }
        return true;
    }

    bool CheckMarking(std::size_t header, const OwnLines& own)
    {
        // Ruling out an empty list here is what allows the calls of back() further down.
        if (own.lines.empty() || own.lines.front() != header) {
            Fail() << "marking the entry on line " << header + 1 << " does not start at its header";
            return false;
        }
        for (std::size_t k = 0; k < own.lines.size(); ++k) {
            // Strictly rising indices also mean that no line is marked twice.
            if (own.lines[k] >= lines_.size() || (k > 0 && own.lines[k] <= own.lines[k - 1])) {
                Fail() << "marking the entry on line " << header + 1 << " yields line index " << own.lines[k]
                       << " out of order or range";
                return false;
            }
        }
        // The closing line found is the one that pairs with the header.
        if (own.closed != (match_[header] != NoMatch)
            || (own.closed && own.lines.back() != match_[header])) {
            // For an unclosed block only the flag is compared, as there is no partner to hold the
            // last line against. The message then gives 0 as the closing line.
            Fail() << "marking the entry on line " << header + 1 << " ends on line " << own.lines.back() + 1
                   << (own.closed ? " (closed)" : " (unclosed)") << ", its block closes on line "
                   << (match_[header] == NoMatch ? 0 : match_[header] + 1);
            return false;
        }
        return true;
    }

    bool CheckClearing(std::size_t header, const OwnLines& marked)
    {
        // Works on a copy, so that the next entry starts from the full text again.
        LineList cleared = model_;
        const ClearResult result = ClearOwnLines(cleared, lineCount_, header);
        const std::string where = "clearing the entry on line " + std::to_string(header + 1);

        if (cleared.size() != lines_.size()) {
            Fail() << where << " changes the number of lines";
            return false;
        }
        // One flag per line, so the loop below can tell for any line whether it was reported.
        std::vector<bool> reported(lines_.size(), false);
        for (std::size_t i : result.lines) {
            if (i >= lines_.size()) {
                Fail() << where << " reports line index " << i << " beyond the text";
                return false;
            }
            reported[i] = true;
        }
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            // Clearing puts blanks over the bytes in place: "  end" must become five blanks, not
            // an empty line.
            if (cleared[i].size() != lines_[i].size()) {
                Fail() << where << " changes the length of line " << i + 1;
                return false;
            }
            // Reported lines must be all blanks, and the others must be byte for byte as they
            // were.
            if (reported[i] ? !AllBlanks(cleared[i]) : cleared[i] != lines_[i]) {
                Fail() << where << (reported[i] ? " leaves reported line " : " changes unreported line ") << i + 1;
                return false;
            }
        }

        bool ambiguous = false;
        // Looks at each line from the header to its closing line, those of nested blocks included,
        // not just at the own lines. An unclosed block leaves the flag false.
        for (std::size_t i = header; marked.closed && i <= marked.lines.back(); ++i)
            ambiguous = ambiguous || Ambiguous(lines_[i]);
        if (result.ok() && ambiguous && !result.lines.empty()) {
            Fail() << where << " clears a block that holds a line another reader takes for a block line";
            return false;
        }
        if (!result.ok()) {
            // A refusal is accepted for an unclosed or an ambiguous block and must report no
            // lines. With the loop above, that means a refusal leaves the text unchanged.
            if (!result.lines.empty() || (marked.closed && !ambiguous)) {
                Fail() << where << " fails with '" << ClearFailureMessage(result) << "' but "
                       << (marked.closed ? "the block is closed" : "reports lines");
                return false;
            }
            return true;
        }
        // From here on clearing has succeeded. The marked lines hold at least the header, so a
        // success that reports nothing fails here.
        if (result.lines != marked.lines) {
            Fail() << where << " and marking it disagree on the own lines";
            return false;
        }
        if (!CheckClearedBlocksPair(result.lines, where))
            return false;

        // Clearing the same header again must succeed, report no lines and change nothing.
        LineList again = cleared;
        const ClearResult second = ClearOwnLines(again, lineCount_, header);
        bool same = again.size() == cleared.size();
        for (std::size_t i = 0; same && i < again.size(); ++i)
            same = again[i] == cleared[i];
        if (!second.ok() || !second.lines.empty() || !same) {
            Fail() << where << " a second time changes the text";
            return false;
        }
        // The header is blank by now, so the scan must find no block there.
        if (!ScanOwnLines(cleared, lineCount_, header).lines.empty()) {
            Fail() << where << ": marking it afterwards still marks lines";
            return false;
        }
        return true;
    }

    // What is cleared must be whole blocks: every cleared opener, item and
    // closing line goes together with the line it pairs with, so the rest of
    // the form keeps its pairs.
    bool CheckClearedBlocksPair(const std::vector<std::size_t>& cleared, const std::string& where)
    {
        std::vector<bool> isCleared(lines_.size(), false);
        for (std::size_t i : cleared)
            isCleared[i] = true;
        // Catches what the pair test cannot: a line without a partner is skipped there, but a
        // cleared opener that is never closed leaves the balance at 1. Signed, because closing
        // lines can take it below zero.
        std::ptrdiff_t balance = 0;
        for (std::size_t i : cleared) {
            if (Opens(kinds_[i]))
                ++balance;
            else if (kinds_[i] == Kind::Close)
                --balance;
            if (kinds_[i] != Kind::Blank && kinds_[i] != Kind::Other && match_[i] != NoMatch
                && !isCleared[match_[i]]) {
                Fail() << where << " clears line " << i + 1 << " but not line " << match_[i] + 1
                       << ", which pairs with it";
                return false;
            }
        }
        if (balance != 0) {
            Fail() << where << " clears " << balance << " more openers and items than closing lines";
            return false;
        }
        return true;
    }

    std::string_view bytes_;
    const InvariantOptions& options_;
    // Views into the caller's bytes, not copies.
    std::vector<std::string_view> lines_;
    std::vector<Kind> kinds_;
    std::vector<std::size_t> match_;
    // Empty until Run fills it; afterwards it is only read or copied.
    LineList model_;
    std::size_t lineCount_ = 0;
    std::ostringstream problem_;
};

} // namespace

std::string CheckFormInvariants(std::string_view bytes, const InvariantOptions& options)
{
    // The Checker lives for this one expression, so its view and its reference stay valid
    // throughout.
    return Checker(bytes, options).Run();
}
