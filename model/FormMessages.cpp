/*
 * Turns the failure kinds, places and values the model reports into English text, without keeping
 * any state. Load and save messages put the file name in front of a clause from a helper for
 * layout, binary or text faults. Removal warnings are put together from object mentions, so an
 * object is named the same way in each of them. LayoutProblemText and BinarySaveFailureMessage
 * expect a real failure, as they add their own words in either case.
 */
#include "FormMessages.h"

#include "SaveMessages.h"

#include <cstring>

namespace {

// Gives a bare clause with no full stop, because LayoutProblemText goes on after it with a
// semicolon. The switch has no default, so a compiler that checks enum switches can point out a
// kind added without words; the return after it serves None and values that are none of the kinds.
const char* LayoutFaultText(LayoutFault fault)
{
    switch (fault) {
    case LayoutFault::None: break;
    case LayoutFault::Header: return "the header of an object does not stand on a line of its own";
    case LayoutFault::BlockEnd: return "the end of a block does not stand on a line of its own";
    case LayoutFault::Item: return "the start of a collection item does not stand on a line of its own";
    case LayoutFault::NoBlock: return "this end closes no object: every object before it is closed already";
    }
    return "";
}

} // namespace

std::string LoadFailureMessage(const std::string& fileName, const LoadStatus& status)
{
    switch (status.failure) {
    case LoadFailure::None:
        return std::string();
    case LoadFailure::MissingOrBlank:
        return "File doesn't exist or file empty.";
    case LoadFailure::Folder:
        return fileName + " is a folder.";
    case LoadFailure::NotRegularFile:
        return fileName + " is not a regular file.";
    case LoadFailure::Unreadable:
        // strerror hands back a buffer that a later call may overwrite; joining it to the string
        // here copies the words at once.
        return fileName + " can not be read: " + std::strerror(status.systemError);
    case LoadFailure::TooLarge:
        return fileName + " is too large to load in memory.";
    case LoadFailure::BinaryForm:
        return fileName + " is a damaged binary form file: " + BinaryFailureText(status.binary) + ".";
    case LoadFailure::InterruptedRewrite:
        return fileName + ": " + InterruptedRewriteReason(status.interrupted);
    case LoadFailure::Utf16Text:
        return fileName + " is UTF-16 text; Tessel reads text form files in a single-byte or UTF-8 encoding.";
    case LoadFailure::Utf32Text:
        return fileName + " is UTF-32 text; Tessel reads text form files in a single-byte or UTF-8 encoding.";
    case LoadFailure::Layout:
        // Gives "Main.dfm:12: " and then the fault; the layout's line already counts from 1, so
        // nothing is added to it.
        return fileName + ":" + std::to_string(status.layout.line) + ": " + LayoutProblemText(status.layout);
    case LoadFailure::NoForm:
        return NoFormMessage(fileName);
    }
    return std::string();
}

// Call it only for a problem that holds a fault: with None the clause is empty and the text would
// begin with the semicolon.
std::string LayoutProblemText(const LayoutProblem& problem)
{
    // An end too many is damage, not a layout of another writer.
    if (problem.fault == LayoutFault::NoBlock)
        return std::string(LayoutFaultText(problem.fault)) + "; the form does not load as it is";
    return std::string(LayoutFaultText(problem.fault)) + "; Tessel reads forms laid out as the form designer writes them";
}

std::string NoFormMessage(const std::string& fileName)
{
    return fileName + " holds no form: no line starts with object, inherited or inline.";
}

std::string ClearFailureMessage(const ClearResult& result)
{
    switch (result.failure) {
    case ClearFailure::None:
        return std::string();
    case ClearFailure::Unclosed:
        return "Clear It: the object has no closing end; nothing was cleared.";
    case ClearFailure::LookAlike:
        return "Clear It: line " + std::to_string(result.errorLine)
               + " looks like a block line but is not written as one; nothing was cleared.";
    }
    return std::string();
}

namespace {

std::string Named(const WarnedObject& object)
{
    return ObjectMention(object.name, object.type, object.header + 1);
}

// An empty optional stands for no parent object, which lets a warning end in "now follow the top
// level" without a case of its own.
std::string Named(const std::optional<WarnedObject>& parent)
{
    return parent ? Named(*parent) : "the top level";
}

// Object.Property, or "Property of the CLASS at line N" for an unnamed one.
std::string PropertyOf(const WarnedObject& object, const std::string& property)
{
    return object.name.empty() ? property + " of " + Named(object) : object.name + "." + property;
}

} // namespace

std::string ObjectMention(std::string_view name, std::string_view type, std::size_t line)
{
    if (!name.empty())
        return std::string(name);
    return "the " + std::string(type) + " at line " + std::to_string(line);
}

// Property, value and wanted mean different things from kind to kind, so whoever reports a warning
// must fill them as the sentence for its kind uses them. The kinds that speak of a new container
// read newParent too, which may be empty.
std::string RemovalWarningText(const RemovalWarning& w)
{
    const std::string object = Named(w.object);
    const std::string removed = Named(w.removed);
    switch (w.kind) {
    case RemovalWarningKind::Reference:
        return PropertyOf(w.object, w.property) + " refers to " + removed + ", which was removed";
    case RemovalWarningKind::ReferenceDropped:
        return PropertyOf(w.object, w.property) + " referred to " + removed + ", which was removed; the reference was removed too";
    case RemovalWarningKind::NoPosition:
        return removed + " has no Left/Top; its children keep their coordinates";
    case RemovalWarningKind::PositionUnread:
        return removed + "'s " + w.property + " shares its line with another property; its children keep their coordinates";
    case RemovalWarningKind::ChildNotMoved:
        return object + "'s " + w.property + " shares its line with another property; it was not moved by " + removed + "'s place";
    case RemovalWarningKind::Aligned:
        return object + " is aligned (" + w.value + "); its size and place now follow " + Named(w.newParent);
    case RemovalWarningKind::Anchored:
        return object + " is anchored (" + w.value + "); its size and place now follow " + Named(w.newParent);
    case RemovalWarningKind::TookFont:
        return object + " took its font from " + removed + "; it now takes " + Named(w.newParent) + "'s";
    case RemovalWarningKind::TookColour:
        return object + " took its colour from " + removed + "; it now takes " + Named(w.newParent) + "'s";
    case RemovalWarningKind::InheritedChildPlace:
        // Value is the name of the property here, not its setting. With value Left and wanted 8
        // the sentence ends in "a Left line of its own to keep its place (Left = 8)"; an empty
        // wanted drops the bracket.
        return object + " has its " + w.value + " from the ancestor form, where it moved by " + removed
               + "'s place there; this form places " + removed + " elsewhere, so " + object + " needs a " + w.value
               + " line of its own to keep its place" + (w.wanted.empty() ? "" : " (" + w.value + " = " + w.wanted + ")");
    case RemovalWarningKind::InheritedChildMoved:
        // Here property is the name and value the ancestor form's setting, unlike the case above.
        // Property Top, value 40 and wanted 24 read "now takes Top 40", "it stood at Top 24 here"
        // and "an inherited block with Top = 24".
        return object + " (inherited, not repeated in this form) now takes " + w.property + " " + w.value
               + " from the ancestor form, where it moved by " + removed + "'s place there; it stood at " + w.property
               + " " + w.wanted + " here: it needs an inherited block with " + w.property + " = " + w.wanted;
    case RemovalWarningKind::WentWithFrame:
        return object + " was added inside the frame " + removed + " embeds, and was removed with it";
    case RemovalWarningKind::ChildOrderUnknown:
        return "the child-order marker " + w.value + " of " + object + " may no longer be right now that " + removed
               + " is gone: where " + removed + " stood in the order is not known here";
    }
    return std::string();
}

std::string BinaryFailureText(const BinaryFormStatus& status)
{
    // The offset goes into the middle of some sentences and to the end of others, so this piece
    // starts with a blank and has no punctuation: "the length at byte 20 runs past the end of the
    // file".
    const std::string at = " at byte " + std::to_string(status.offset);
    switch (status.failure) {
    case BinaryFormFailure::None:
        return std::string();
    case BinaryFormFailure::Truncated:
        return "the file ends" + at + ", before the form does";
    case BinaryFormFailure::LengthPastEnd:
        return "the length" + at + " runs past the end of the file";
    case BinaryFormFailure::SizeMismatch:
        return "the size" + at + " in the resource header is not that of the form after it";
    case BinaryFormFailure::NoSignature:
        return "no form signature (TPF0)" + at;
    case BinaryFormFailure::UnknownValueType:
        return "an unknown value type" + at;
    case BinaryFormFailure::Unexpected:
        return "a byte that can not stand there" + at;
    case BinaryFormFailure::TooDeep:
        return "objects or values nested too deep" + at;
    case BinaryFormFailure::BadName:
        return "a name that is no identifier" + at;
    case BinaryFormFailure::BadFloat:
        return "a floating-point value that is infinite or not a number" + at;
    case BinaryFormFailure::TrailingBytes:
        return "more bytes after the form's end" + at;
    }
    return std::string();
}

std::string TextFailureText(const TextFormStatus& status)
{
    const std::string line = "line " + std::to_string(status.line) + ": ";
    switch (status.failure) {
    case TextFormFailure::None:
        return std::string();
    case TextFormFailure::Unexpected:
        return line + "not written as a form file allows";
    case TextFormFailure::UnclosedString:
        return line + "a string without its closing quote";
    case TextFormFailure::NumberOutOfRange:
        return line + "a number out of range";
    case TextFormFailure::TooLong:
        // The limits are plain words here; if the limits on names change, this sentence must be
        // changed by hand.
        return line + "a name too long for a binary form (255 bytes, 239 for a class)";
    case TextFormFailure::TooDeep:
        return line + "objects or values nested too deep";
    case TextFormFailure::NoForm:
        return line + "no form in the text (the form itself was cleared)";
    case TextFormFailure::FormCleared:
        return line + "the form itself was cleared; a binary form is stored under its form's class";
    case TextFormFailure::SecondForm:
        return line + "more than one form (the form itself was cleared); a binary form holds one";
    }
    return std::string();
}

std::string BinarySaveFailureMessage(const std::string& fileName, const TextFormStatus& status)
{
    return fileName + " can not be saved as a binary form: " + TextFailureText(status) + "; save it as text instead.";
}
