/*
 * Turns the arguments of replace into one ReplaceRequest, or into a problem text when something
 * does not fit. The words are read first, partly into the request and partly into fields held back
 * until all of them are known. Then the combination of options is checked, the class pairs are
 * built from --class and --to, a mapping file or both, and the class table is read last. The steps
 * rely on this order, and the first failure ends the parse. A separate flag tells the caller when
 * reading the mapping file or the class table is what failed.
 */
#include "ReplaceRequest.h"

#include "CommandLine.h"
#include "FileDiskTools.h"
#include "FolderFiles.h"
#include "FormValueSyntax.h"
#include "QuotedPath.h"
#include "StrTools.h"

#include <algorithm>

namespace {

class Parser : public CommandLine {
public:
    Parser(const std::vector<std::string>& args, std::string& problem, bool& mapFailed)
        : CommandLine(args, problem), mapFailed_(mapFailed)
    {
    }

    std::optional<ReplaceRequest> Parse()
    {
        // Check needs every word read, as options may come in any order, and MakePairs
        // dereferences optionals that Check has vouched for. No file is opened until the words
        // have passed.
        if (!ReadWords(request_.paths) || !Check() || !MakePairs() || !ReadClassTable())
            return std::nullopt;
        // Moves the request out, so a Parser is good for one Parse.
        return std::move(request_);
    }

private:
    // Name between quotes, or as tessel-cli shows an odd name (a line break in it escaped).
    static std::string Shown(const std::string& name)
    {
        const std::string quoted = QuotedPath(name);
        return quoted == name ? "'" + name + "'" : quoted;
    }

    // Whether Name, given with Option, can stand in a form or unit as a name of Kind.
    bool CheckedName(const std::string& option, const std::string& name, NameKind kind)
    {
        const NameFault fault = CheckName(name, kind);
        return fault == NameFault::None || Fail(option + ": " + Shown(name) + " " + NameFaultText(fault));
    }

    // NAME=VALUE, NAME a property name, dotted or not.
    bool TakePair(std::size_t& i, std::string& name, std::string& value)
    {
        // Splits at the first equals sign, so the value may hold more of them: "Caption = 'a=b'"
        // gives the name Caption and the value 'a=b'. Afterwards i stands on the value, which is
        // why the messages take the option's name from args_[i - 1].
        std::optional<std::string> word;
        if (!TakeValue(i, word))
            return false;
        const std::size_t equals = word->find('=');
        name = std::string(Trim(std::string_view(*word).substr(0, equals)));
        // This test must come before the value is cut: without an equals sign, npos + 1 wraps to 0
        // and the whole word would pass as the value.
        if (equals == std::string::npos || name.empty())
            return Fail(args_[i - 1] + " needs NAME=VALUE with a property's name, not " + Shown(*word));
        value = std::string(Trim(std::string_view(*word).substr(equals + 1)));
        return CheckedName(args_[i - 1], name, NameKind::Property);
    }

    bool TakeMode(ReplaceMode mode) { return TakePreview(request_.mode, ReplaceMode::Replace, mode); }

    bool TakeOption(std::size_t& i) override
    {
        // Stays bound to the option's own word when i moves on to its value, so later messages can
        // still name the option.
        const std::string& arg = args_[i];
        std::string name;
        std::string value;
        if (arg == "--class")
            return TakeValue(i, oldClass_);
        if (arg == "--to")
            return TakeValue(i, newClass_);
        if (arg == "--name")
            return TakeValue(i, request_.namePattern);
        if (arg == "--map")
            return TakeValue(i, mapFile_);
        if (arg == "--unit")
            return TakeValue(i, request_.addUnit);
        if (arg == "--project")
            return TakeValue(i, request_.project);
        if (arg == "--class-table")
            return TakeValue(i, tableFile_);
        if (arg == "--rename-property") {
            if (!TakePair(i, name, value))
                return false;
            if (value.empty())
                return Fail("--rename-property needs OLD=NEW, two property names, not " + Shown(args_[i]));
            if (!CheckedName(arg, value, NameKind::Property))
                return false;
            rules_.renames.push_back({name, value});
            return true;
        }
        if (arg == "--set-property") {
            if (!TakePair(i, name, value))
                return false;
            // Unlike a rename, an empty value gets no test of its own here; CheckFormValue judges
            // it like any other.
            const FormValueFault fault = CheckFormValue(value);
            if (fault != FormValueFault::None)
                return Fail("--set-property " + name + ": the value " + FormValueFaultText(fault));
            rules_.sets.push_back({name, value});
            return true;
        }
        if (arg == "--drop-property")
            return TakeRepeated(i, rules_.drops);
        // TakeSaveChoice returns true for an option it recognises, even one it finds at fault; the
        // problem text tells the two apart.
        std::string problem;
        if (TakeSaveChoice(args_, i, request_.save, problem))
            return problem.empty() || Fail(problem);
        if (arg == "--form-only")
            request_.formOnly = true;
        else if (arg == "--check-properties")
            request_.unknown = std::max(request_.unknown, UnknownProperties::Warned);
        else if (arg == "--drop-unknown-properties")
            request_.unknown = UnknownProperties::Dropped;
        else if (arg == "--dry-run")
            return TakeMode(ReplaceMode::DryRun);
        else if (arg == "--diff")
            return TakeMode(ReplaceMode::Diff);
        else
            return Fail("unknown option " + arg);
        return true;
    }

    bool Check()
    {
        if (request_.paths.empty())
            return Fail("no file or folder given");
        // Both or neither: past this line, testing oldClass_ alone is enough before dereferencing
        // newClass_.
        if (oldClass_.has_value() != newClass_.has_value())
            return Fail(oldClass_ ? "--class needs --to NEW, the class to give" : "--to needs --class OLD, the class to replace");
        if (!oldClass_ && !mapFile_)
            return Fail("say which class to replace with --class OLD --to NEW, or give --map FILE");
        if (oldClass_ && (!CheckedName("--class", *oldClass_, NameKind::Class) || !CheckedName("--to", *newClass_, NameKind::Class)))
            return false;
        if (request_.addUnit && !CheckedName("--unit", *request_.addUnit, NameKind::Unit))
            return false;
        if (tableFile_ && request_.unknown == UnknownProperties::Ignored)
            return Fail("--class-table needs --check-properties or --drop-unknown-properties");
        // Rules from the command line travel only with the pair made of --class and --to; without
        // that pair MakePairs would lose them silently.
        const bool rules = !rules_.renames.empty() || !rules_.drops.empty() || !rules_.sets.empty();
        if (rules && !oldClass_)
            return Fail("property rules need --class and --to; a mapping file's rules are its items");
        return true;
    }

    bool MakePairs()
    {
        // Stays empty when only a mapping file is given. Without a mapping file it holds a pair,
        // since Check demands one of the two sources.
        std::optional<ClassPair> only;
        if (oldClass_) {
            rules_.newClass = *newClass_;
            only = ClassPair{*oldClass_, rules_};
        }
        if (!mapFile_) {
            request_.pairs.push_back(*only);
            return true;
        }
        std::vector<MapItem> items;
        const MapFileStatus status = ReadMapFile(*mapFile_, items);
        mapFailed_ = !status.ok();
        // A status line of 0 means the fault has no line, and the number is left out: "FILE:7:
        // reason" against "FILE: reason".
        if (!status.ok())
            return Fail(*mapFile_ + (status.line ? ":" + std::to_string(status.line) : std::string()) + ": " + status.reason);
        // Disabled items are not counted, even if they are marked as working both ways.
        request_.biDirectionalItems = static_cast<std::size_t>(
            std::count_if(items.begin(), items.end(), [](const MapItem& item) { return item.biDirectional && !item.disabled; }));
        request_.pairs = PairsFromMap(items, only);
        // The file was read properly in this case, so mapFailed_ stays false although the parse
        // fails.
        if (request_.pairs.empty())
            return Fail(*mapFile_ + ": holds no item that is not disabled");
        return true;
    }

    bool ReadClassTable()
    {
        if (!tableFile_)
            return true;
        std::string text;
        const ReadStatus read = ReadWholeFile(*tableFile_, text);
        // Set ahead of the checks so that both failing returns below leave it true; only a table
        // read to the end clears it. No earlier failure is lost by that, as a mapping file that
        // failed has already ended the parse.
        mapFailed_ = true;
        if (!read.ok())
            return Fail(QuotedPath(*tableFile_) + ": the class table can not be read"
                        + (read.systemError ? ": " + ErrorText(read.systemError) : std::string()));
        ClassTableFault fault;
        const std::optional<ClassTable> table = ClassTable::Read(text, fault);
        if (!table)
            return Fail(QuotedPath(*tableFile_) + ":" + std::to_string(fault.line) + ": " + fault.reason);
        mapFailed_ = false;
        // The file's table is added to what lfmTable already holds, while otherTable becomes the
        // file's table alone.
        request_.lfmTable.Add(*table);
        request_.otherTable = *table;
        return true;
    }

    // Refers to the caller's variable, so the answer outlives the parser.
    bool& mapFailed_;
    ReplaceRequest request_;
    // Optional, so that an option not given differs from one given an empty value.
    std::optional<std::string> oldClass_;
    std::optional<std::string> newClass_;
    std::optional<std::string> mapFile_;
    std::optional<std::string> tableFile_;
    // Gathers renames, drops and sets as they come, perhaps before --class is seen; MakePairs adds
    // the new class and copies the whole into the pair.
    ReplacementRules rules_;
};

} // namespace

std::optional<ReplaceRequest> ParseReplaceRequest(const std::vector<std::string>& args, std::string& problem,
                                                  bool& mapFailed)
{
    // Cleared here because a failure in the words or in Check returns before anything else writes
    // it.
    mapFailed = false;
    return Parser(args, problem, mapFailed).Parse();
}
