/*
 * Takes one command line from its words to an exit code. The three-argument RunCli finds out
 * whether standard error is a terminal and hands over to the four-argument one, which wraps
 * Dispatch; Dispatch picks a handler by the first word and passes its code back. Around that call
 * RunCli gathers what is to be said once the command is over: interrupted saves met by worker
 * threads, .editorconfig problems, the hint towards --help and a failed write of the output. The
 * order of these steps is the order in which the user reads them.
 */
#include "CliCommands.h"

#include "CheckCommand.h"
#include "CliMessages.h"
#include "ConvertFormsCommand.h"
#include "EditorConfig.h"
#include "FileDiskTools.h"
#include "FormFileCommands.h"
#include "ProjectCommands.h"
#include "ProjectRequest.h"
#include "QuotedPath.h"
#include "ReplaceCommand.h"
#include "StripCommand.h"

#include <iostream>
#include <new>
#include <thread>
#include <ostream>

namespace {

// Dispatch writes this to out for --help; a wrong command line gets a short reason and RunCli's
// hint instead. The compiler joins the adjacent literals into one string, so each has to end its
// own line with a line break, or two lines run together. Nothing in this file ties the text to the
// code: a new command in Dispatch, a new option or another exit code has to be written in here by
// hand. The last paragraph gives CliOk, CliFailed and CliUsage as 0, 1 and 2.
const char* const Usage =
    "Usage:\n"
    "  tessel-cli outline FILE\n"
    "      Print the outline of the form FILE: one object per line,\n"
    "      \"Name : Class : Line\", indented by two spaces per level.\n"
    "  tessel-cli lines FILE LINE\n"
    "      Print the numbers of the object's own lines (header, properties,\n"
    "      items, closing end) for the object whose header is on line LINE.\n"
    "  tessel-cli clear FILE LINE... [--keep-place] [--drop-references] [--text]\n"
    "                  [--form-only] [--project DIR] (-o OUT | --dry-run | --diff)\n"
    "      Blank the own lines of the objects on the given header lines, one\n"
    "      after another, and write the result to OUT (which may be FILE), or\n"
    "      to standard output for -. --dry-run and --diff change nothing:\n"
    "      they print FILE:LINE: Name : Class for each object that would be\n"
    "      cleared, or the unified diff of the change.\n"
    "      --keep-place       add each removed object's Left and Top to those\n"
    "                         of the objects inside it, so that they stay where\n"
    "                         they were on the form\n"
    "      --drop-references  blank the property lines that name a removed object\n"
    "      What the removal may have changed (references to a removed object,\n"
    "      aligned or anchored children, fonts and colours taken from it) is\n"
    "      reported on standard error as FILE:LINE: warning: TEXT.\n"
    "      A binary form is saved as binary; --text saves it as text instead.\n"
    "      An existing OUT is kept as its backup, OUT followed by \".bak.qel\".\n"
    "      Saved in place (OUT is FILE), the form's unit changes with it: the\n"
    "      file beside it with its name and the extension .pas, .pp or .h\n"
    "      (any case, tried in that order). The fields of the removed objects\n"
    "      go from its form class, each line or list entry alone; a field in a\n"
    "      conditional, or the last of a class an object of the form still\n"
    "      needs, stays. Both files are saved with backups, or neither. Told\n"
    "      as UNIT:LINE: warning: TEXT (lines as saved): code that still uses\n"
    "      a removed field (also in a C++Builder header's .cpp), event\n"
    "      handlers no object is bound to any more, fields that stayed, and\n"
    "      other declarations of the form class that still name a removed\n"
    "      object. A unit in UTF-16 is refused, and nothing changes.\n"
    "      --form-only        leave the unit alone\n"
    "      With no unit beside it: FILE: note: no unit beside it; only the\n"
    "      form was changed. Saved elsewhere or to -, the unit is left alone.\n"
    "      Saved in place (or previewed), the forms that inherit from FILE's\n"
    "      form or embed it as a frame change with it: a block of theirs that\n"
    "      repeats a removed object (inherited or inline) goes too, told as\n"
    "      FORM:LINE: note: X removed here too (inherited from FILE); all are\n"
    "      saved with backups, or none, and previews show them all. They are\n"
    "      looked for in DIR with --project, else in the nearest folder upward\n"
    "      from FILE that holds a project file (.dpr .dpk .dproj .lpi .lpr\n"
    "      .cbproj .bpr), without one up to the repository's root (the folder\n"
    "      holding .git, .hg or .svn), else in FILE's folder, each with its\n"
    "      subfolders; a note says where. A folder there that can not be read\n"
    "      refuses the clear. The family's forms are written as FILE is\n"
    "      (--line-breaks, --backup, --text, .editorconfig).\n"
    "      Clearing a block FILE only repeats (inherited, or inside an inline\n"
    "      frame) removes this form's changes to the object alone, as told;\n"
    "      the blocks inside it stay in it. An inline frame that goes takes\n"
    "      the blocks of the frame's objects inside it along.\n"
    "  tessel-cli convert FILE --to text|binary -o OUT\n"
    "      Write the form FILE to OUT as a text form (with CR LF line breaks)\n"
    "      or as a binary form in the resource header the form designer\n"
    "      writes. A binary form converted to binary is copied byte for byte.\n"
    "      An existing OUT is kept as its backup, as for clear; OUT - is\n"
    "      standard output. A file converted in place to the format it has is\n"
    "      left as it is.\n"
    "  tessel-cli convert PATH... --to text|binary [--dry-run]\n"
    "      Convert every form file of the paths (walked as for find) that is\n"
    "      not yet in that format in place, each with its backup; the others\n"
    "      are left alone. Each file is all or nothing; one that can not be\n"
    "      read or converted is named and the others go on. Prints FILE:\n"
    "      converted to FORMAT per file; at the end, on standard error:\n"
    "      converted N of K files, then every file that failed.\n"
    "  tessel-cli find PATH... [--class PATTERN]... [--name PATTERN]...\n"
    "      Print FILE:LINE: Name : Class for every object that matches, files\n"
    "      in path order, objects in file order; with neither, every object.\n"
    "  tessel-cli clear PATH... [--class PATTERN]... [--name PATTERN]...\n"
    "                  [--keep-place] [--drop-references] [--text] [--form-only]\n"
    "                  [--project DIR] [--dry-run | --diff]\n"
    "      Clear every object that matches (give --class, --name or both) in\n"
    "      every form file, as clear FILE LINE... does, and save each changed\n"
    "      file in place with its backup; print FILE:LINE: Name : Class for\n"
    "      each object cleared. Each file is all or nothing: one whose objects\n"
    "      can not all be cleared is left as it was, with the reason, and the\n"
    "      others go on. An object inside another that goes goes too; its\n"
    "      children stand in the nearest ancestor that stays.\n"
    "      Each form's unit changes with it, as for clear FILE LINE... in place.\n"
    "      The forms that inherit a removed object or embed it in a frame change\n"
    "      too, as for clear FILE LINE... in place (looked for in DIR with\n"
    "      --project, else upward from each form, else in the folder given\n"
    "      that holds it), also those outside the\n"
    "      paths; each such form changes once, however many of its ancestors\n"
    "      lose objects, and when the selector matches its own block as well.\n"
    "      A form, its unit and the forms of its family are all or nothing.\n"
    "      --text             save a binary form that changes as text\n"
    "      --form-only        leave the units alone\n"
    "      --dry-run          change nothing; print what would be cleared, and\n"
    "                         UNIT:LINE: field NAME removed for each field\n"
    "      --diff             change nothing; print a unified diff of every file\n"
    "                         that would change (of a binary form: of its text),\n"
    "                         units included\n"
    "      At the end, on standard error: cleared N objects in M of K files\n"
    "      (and F forms outside them that inherit a removed object); U units\n"
    "      updated, then every file that failed.\n"
    "  tessel-cli replace PATH... --class OLD --to NEW [--name PATTERN]\n"
    "                  [--rename-property OLD=NEW]... [--drop-property NAME]...\n"
    "                  [--set-property NAME=VALUE]... [--map FILE] [--unit NAME]\n"
    "                  [--form-only] [--check-properties]\n"
    "                  [--drop-unknown-properties] [--class-table FILE]\n"
    "                  [--project DIR] [--dry-run | --diff]\n"
    "  tessel-cli replace PATH... --map FILE [--name PATTERN] [--unit NAME] ...\n"
    "      In every form file of the paths (walked as for find and clear), give\n"
    "      every object of class OLD (any case; --name narrows it) class NEW\n"
    "      in its header (object, inherited and inline alike; [N] stays), and\n"
    "      apply the rules to its own properties (not to those of objects\n"
    "      inside it or of its collection items), names of any case alike and\n"
    "      dotted or not: a renamed property keeps its value; else a set one\n"
    "      gets VALUE (one form value on one line, as given: 7, clRed, 'it''s',\n"
    "      [akLeft], {0A0B}), the lines of its old value removed, or is added\n"
    "      after the object's last property; else one a drop covers goes with\n"
    "      every line of its value. NAME in a drop is a shell pattern that also\n"
    "      covers dotted parts after it (Glyph drops Glyph.Data, not\n"
    "      GlyphHot). A name that is no name, or a value that is not one value,\n"
    "      refuses the run before any file changes. Every other byte stays;\n"
    "      binary forms stay binary. Prints FILE:LINE: Name : OLD -> NEW per\n"
    "      object (lines of the replaced file).\n"
    "      The unit beside the form (.pas, .pp, .h) has the objects' fields\n"
    "      retyped (a list is split when not all of it is); other uses of OLD\n"
    "      in it and in a C++Builder header's .cpp, and units that may no\n"
    "      longer be needed, are named in warnings, never changed or removed.\n"
    "      --unit NAME        add NAME to the interface uses clause (C++Builder:\n"
    "                         #include \"NAME.hpp\") when it is not there;\n"
    "                         without it, the unit that declares a standard\n"
    "                         VCL, LCL or FireMonkey class NEW is added so\n"
    "                         (Vcl.StdCtrls or StdCtrls, as the unit names its\n"
    "                         units), told as UNIT:LINE: note; for any other\n"
    "                         NEW whose unit the unit does not name, a warning\n"
    "      --form-only        leave the units alone\n"
    "      --map FILE         a GExperts Replace Components mapping file\n"
    "                         (MapGroup/MapItem): with --class and --to, the\n"
    "                         file's items for that pair add their rules; alone,\n"
    "                         every pair of the file is replaced, each with its\n"
    "                         items. Disabled items are skipped; UseConstValue\n"
    "                         sets DestPropName to ConstValue; other items\n"
    "                         rename SourcePropName to DestPropName.\n"
    "                         BiDirEnabled is read and not used: replacement\n"
    "                         goes one way, from source to destination. The\n"
    "                         format has no way to say that a property goes:\n"
    "                         give --map with --class, --to and --drop-property.\n"
    "      --check-properties warn of kept properties that a class table says\n"
    "                         NEW does not have (the form would not load)\n"
    "      --drop-unknown-properties  drop those properties instead\n"
    "      --class-table FILE the classes whose properties are known, for\n"
    "                         every form; .lfm forms also have Tessel's table\n"
    "                         of the LCL's standard classes (FILE's lines\n"
    "                         over it). One class a line, tab-separated:\n"
    "                         CLASS, ANCESTOR (empty for none), then its own\n"
    "                         published properties split by spaces; blank\n"
    "                         and '#' lines are comments. A class is known\n"
    "                         when all its ancestors are in the tables. A\n"
    "                         table with a wrong line refuses the run,\n"
    "                         naming FILE:LINE, before any file changes.\n"
    "      Only the part of a dotted property before the first dot is looked\n"
    "      up (Font.Name: Font). A kept property of a NEW no table knows stays,\n"
    "      with a warning once a class and property in each form, unless\n"
    "      another NEW object in these forms sets it; one a table says NEW\n"
    "      lacks that another NEW object sets stays too, with a warning.\n"
    "      --dry-run, --diff  change nothing, as for clear\n"
    "      A replaced object a form declares lives on in the forms that\n"
    "      inherit it or embed it as a frame, found as clear finds them: their\n"
    "      inherited blocks of it get NEW, the drops and the renames (not the\n"
    "      sets: they inherit the value), and their units stay. A block that\n"
    "      repeats an object of a form the run leaves with its class is warned\n"
    "      of. --project DIR says where they are looked for, as for clear.\n"
    "      Each form, its unit and the forms of its family are all or\n"
    "      nothing, saved in place with backups; a family that can not be\n"
    "      replaced or saved is left as it was, with the reason, and the others\n"
    "      go on (exit status 1). At the end, on standard error: replaced N\n"
    "      objects in M of K files (and F forms outside them that inherit a\n"
    "      replaced object); U units updated, then every file that failed.\n"
    "  tessel-cli check PATH... [--deny RULE]... [--reference-property NAME]...\n"
    "                  [--format text|sarif]\n"
    "      Check every form file of the paths, with its unit, for what would\n"
    "      stop it from loading. Errors: a form that can not be read or is cut\n"
    "      short, two objects with one name, a reference to an object that\n"
    "      neither the form nor the project holds (the values of FocusControl,\n"
    "      ActivePage, PopupMenu, Images, DataSource, DataSet, Action, ... and\n"
    "      of each --reference-property NAME; Form.Object values), an event\n"
    "      bound to a method the form class and its ancestors do not declare,\n"
    "      a property matching a --deny rule (Class.Prop=Value or *.Prop=Value,\n"
    "      e.g. *.Connected=True), a binary form the repository's\n"
    "      .gitattributes treats as text, a property an object of a standard\n"
    "      LCL class in an .lfm form sets and its class does not have (as\n"
    "      the LCL's published properties tell). Warnings: a field without an\n"
    "      object, an object whose class no field has. Printed as FILE:LINE:\n"
    "      error: TEXT in file and line order, or as one SARIF 2.1.0 log; at\n"
    "      the end, on standard error: checked K files: E errors, W warnings.\n"
    "      Exit status 1 when there is any error.\n"
    "  tessel-cli strip PATH... [--property PATTERN]... [--skip-list FILE]\n"
    "                  [--dry-run | --diff]\n"
    "      Remove every property matching a pattern, Class.Prop or *.Prop\n"
    "      (letters of any case alike; Prop may be dotted and hold *, ? and\n"
    "      [...]; it covers its dotted parts: TMemo.Lines takes Lines.Strings),\n"
    "      with all of its value, from objects at every depth; properties in\n"
    "      collection items are left alone (name the collection to remove it).\n"
    "      --skip-list FILE reads one pattern a line (blank lines and lines\n"
    "      starting with ; or # are passed by). Each changed file is saved in\n"
    "      place with its backup, a binary form as binary; each line keeps its\n"
    "      break unless --line-breaks or an .editorconfig says otherwise.\n"
    "      Prints FILE:LINE: Object.Property for each; at the end, on standard\n"
    "      error: stripped N properties in M of K files.\n"
    "  For find and clear over paths: PATH is a file or a folder; a folder is\n"
    "  searched with its subfolders (links to folders are not followed) for\n"
    "  .dfm, .lfm, .fmx and .xfm files, in any case. --class and --name are\n"
    "  shell patterns (*, ?, [...]) on the class and the object's name, letters\n"
    "  of any case alike; each may be given again, and an object matches when\n"
    "  its class matches one --class and its name one --name. When no object\n"
    "  matches, a warning says so. On a terminal, a run\n"
    "  longer than a second shows its progress on standard error.\n"
    "  Every command reads binary form files as their text form: LINE numbers\n"
    "  are those of that text, as outline prints them, and a binary form that\n"
    "  changes is saved as binary.\n"
    "  A file that holds no form (no line starts with object, inherited or\n"
    "  inline) is an error.\n"
    "  Every command that saves (clear, convert, replace, strip) also takes:\n"
    "      --line-breaks keep  end each line as it ended in the file (a binary\n"
    "                          form's text: CR LF)\n"
    "      --line-breaks crlf  CR LF after every line\n"
    "                          Without the option, an .editorconfig file that\n"
    "                          applies to the form decides (end_of_line = lf,\n"
    "                          crlf or cr; not on Windows), else CR LF.\n"
    "      --backup simple     keep the previous version as NAME.bak.qel,\n"
    "                          replacing an older one (the default)\n"
    "      --backup numbered   keep every earlier version as NAME.bak.qel.~N~,\n"
    "                          N one more than the highest there\n"
    "  tessel-cli --help\n"
    "      Show this text.\n"
    "  tessel-cli --version\n"
    "      Show the version.\n"
    "Exit status: 0 on success; 1 on an error (for find and clear over paths:\n"
    "when any file could not be read, cleared or saved); 2 on a wrong command\n"
    "line, which is named in one line.\n";

// Compares the first word with each known command, exactly and with case, and returns the
// handler's code unchanged. Handlers get the whole of args, the command word included, so their
// own words begin at index 1, where CommandLine::ReadWords starts too. Exceptions are not caught
// here but pass up to RunCli.
int Dispatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const CliTerminal& terminal)
{
    // Has to come before args[0] is read, which is undefined for an empty vector. There is no
    // command to name yet, so the first argument is empty and the line reads "tessel-cli: no
    // command given."
    if (args.empty()) {
        err << UsageProblemLine("", "no command given");
        return CliUsage;
    }
    // A reference into args, not a copy, valid as long as the caller's vector is. From here on
    // there is at least one word, but it may be an empty one; that matches no command and ends at
    // the last lines of this function.
    const std::string& command = args[0];
    // Both count only as the first word: in "outline --help" the option goes to PrintOutline like
    // any other argument. They have no short forms here, so -h ends as an unknown option.
    if (command == "--help" || command == "--version") {
        // A further word is refused, not passed over: "--version --text" writes nothing to out and
        // gives "tessel-cli: --version: unexpected "--text"." on err. Only the first extra word is
        // named, however many follow.
        if (args.size() > 1) {
            err << UsageProblemLine(command, "unexpected \"" + args[1] + "\"");
            return CliUsage;
        }
        // TESSEL_VERSION has to be a macro for a string literal, because it is joined with the
        // literals on both sides at compile time; a variable or a bare number would not compile.
        // The CliOk that follows is not final: RunCli still flushes out and turns a failed write
        // into CliFailed.
        out << (command == "--help" ? Usage : "tessel-cli " TESSEL_VERSION "\n");
        return CliOk;
    }
    // This handler, like lines, clear for a single form and convert, is called without terminal,
    // so it is not told whether standard error is one. Find, clear over paths, replace, check and
    // strip do get it; a command that is to show progress needs it passed on here.
    if (command == "outline")
        return PrintOutline(args, out, err);
    if (command == "lines")
        return PrintOwnLines(args, out, err);
    // The word clear stands for two commands, and IsProjectClear tells them apart from the
    // remaining words; it is asked only for clear, never for find. By the usage text, "clear forms
    // --class TLabel" is the run over paths, while "clear Main.dfm 12 -o -" blanks objects by
    // their header lines in one form.
    if (command == "find" || (command == "clear" && IsProjectClear(args)))
        return RunProjectCommand(args, out, err, terminal);
    // Reached only after IsProjectClear has said no, so ClearAndSave is left with the form that
    // names header lines. Placed above the test before it, this one would take every clear and the
    // run over paths could not be reached.
    if (command == "clear")
        return ClearAndSave(args, out, err);
    if (command == "replace")
        return RunReplaceCommand(args, out, err, terminal);
    // RunCheckCommand returns CliFailed when it finds any error in the forms, so exit status 1
    // from check can mean a run that went through to its end and has findings to show.
    if (command == "check")
        return RunCheckCommand(args, out, err, terminal);
    if (command == "strip")
        return RunStripCommand(args, out, err, terminal);
    // Again one word for two commands, chosen from the same args that the handler then reads for
    // itself. By the usage text, one FILE with -o OUT is written to OUT, while paths without -o
    // are converted in place, each with its backup.
    if (command == "convert")
        return IsConvertInPlace(args) ? ConvertForms(args, out, err) : ConvertForm(args, out, err);
    // Decides the wording only; both cases are refused alike. The size test keeps a lone "-" from
    // being called an option, and also keeps command[0] from being looked at when the word is
    // empty.
    const bool option = command.size() > 1 && command[0] == '-';
    // An option is shown bare and a command in quotes, which makes an empty word visible: --foo
    // gives "tessel-cli: unknown option --foo." and an empty first word gives "tessel-cli: unknown
    // command ""."
    err << UsageProblemLine("", option ? "unknown option " + command : "unknown command \"" + command + "\"");
    return CliUsage;
}

} // namespace

// Returns the code of the command except in two cases: running out of memory gives CliFailed, and
// so does a CliOk whose output could not be written. On err, the lines written while the command
// runs come first, then the saves met by workers, the .editorconfig warnings, the hint for a wrong
// command line and last the failed output.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const CliTerminal& terminal)
{
    // Has no value yet: Dispatch gives it one in the try block, and the catch below returns, so
    // every path to the code after the block has it set. A new catch that goes on instead of
    // returning has to set it too.
    int status;
    // A save of several files cut short is settled where it is met, and
    // said: at once, or at the end when a worker thread met it.
    const std::thread::id runner = std::this_thread::get_id();
    // Declared outside the block below because it is read after the block ends, and before
    // reporting because the lambda holds it by reference and must not outlive it.
    std::string metByWorkers;
    {
        // The object needs its name: an unnamed one would be destroyed at the end of this
        // statement, before Dispatch runs. Its block bounds its life to the command, including the
        // handler for running out of memory. Only the thread that called RunCli writes to err from
        // here; a line from another thread waits in metByWorkers, so it can not land in the middle
        // of a line this thread is writing.
        const FinishedSaveReporting reporting([&](const FinishedSave& finished) {
            if (std::this_thread::get_id() == runner)
                err << FinishedSaveLine(finished);
            else
                metByWorkers += FinishedSaveLine(finished);
        });
        // Only std::bad_alloc becomes an exit code. Any other exception leaves RunCli for its
        // caller, and none of the steps after the block are run for it.
        try {
            status = Dispatch(args, out, err, terminal);
        } catch (const std::bad_alloc&) {
            // This path returns before the common write of metByWorkers further down, so it has to
            // write the waiting lines itself or they would be lost. They are streamed as they are,
            // not joined into a new string, which would ask for memory just when there is none.
            err << metByWorkers << "tessel-cli: out of memory; no file was changed.\n";
            return CliFailed;
        }
    }
    // Dispatch has returned and the block of reporting is closed, so these lines follow all that
    // the command said itself. When no worker met an interrupted save the string is empty and
    // nothing is written.
    err << metByWorkers;
    // These are warnings and leave status alone: a run whose only trouble is an .editorconfig that
    // can not be parsed still ends with CliOk. They are told here, after the command, and not
    // between its own lines. Each starts with the file and line, the shape the usage text gives
    // for other warnings.
    for (const EditorConfigProblem& problem : TakeEditorConfigProblems())
        err << QuotedPath(problem.file) << ':' << problem.line
            << ": warning: this .editorconfig can not be parsed; its rules were not applied (line breaks: CR LF or as "
               "--line-breaks says)\n";
    // The line that said what is wrong comes first; the whole usage text
    // after it would bury it.
    if (status == CliUsage)
        err << "Try tessel-cli --help.\n";
    // A listing that did not reach its reader is a failure, not a result.
    if (status == CliOk && !out.flush()) {
        // The flush is tried only for CliOk, and it matters because a listing sent to a full disk
        // may sit in the buffer and seem written until then. The test also catches a write that
        // failed earlier, since a stream keeps its error state until it is cleared.
        err << "tessel-cli: can not write the output.\n";
        // Reached only from CliOk, so a code the command gave for its own failure is not
        // overwritten. A script that looks at the exit status then does not take a cut listing for
        // a whole one.
        status = CliFailed;
    }
    return status;
}

// For callers that have nothing to say about the terminal; all the work is done by the other
// overload. A caller that wants to set the terminal state itself passes its own CliTerminal there,
// and this test is not made.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // Only the program's own standard error can be a terminal; a stream a
    // caller passes in never shows progress.
    CliTerminal terminal;
    // Compares addresses, so it asks whether err is the very object std::cerr. A
    // std::ostringstream gives false even when the program runs in a terminal, and
    // StandardErrorIsTerminal is then not called. For std::cerr itself that function decides.
    terminal.errIsTerminal = &err == &std::cerr && StandardErrorIsTerminal();
    return RunCli(args, out, err, terminal);
}
