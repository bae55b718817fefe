/*
 * Puts findings into words: FindingText builds the message of one finding from its fields, and two
 * tables give each kind a fixed id and a general description. What a field such as value or
 * className holds depends on the kind, so each case reads them in its own way. The switches have
 * no default, which lets a compiler that checks enum switches name a kind left out.
 */
#include "CheckMessages.h"

#include "FormMessages.h"

namespace {

// Gives "Button1 : TButton", or "an unnamed TButton" when the object has no name.
std::string ObjectNamed(const CheckFinding& f)
{
    return f.object.empty() ? "an unnamed " + f.className : f.object + " : " + f.className;
}

// Gives "Button1.OnClick"; without an object name the class stands in, as in "TButton.OnClick".
std::string PropertyOf(const CheckFinding& f)
{
    return (f.object.empty() ? f.className : f.object) + "." + f.property;
}

} // namespace

// The text also goes into baseline entries as the message, which is not compared, so rewording it
// leaves existing baselines matching. ShownFile is used for unreadable forms only.
std::string FindingText(const CheckFinding& f, const std::string& shownFile)
{
    switch (f.kind) {
    case FindingKind::UnreadableForm:
        // Asked before the load failure, so a finding with noForm set never reaches the failure's
        // own texts.
        if (f.noForm)
            return NoFormMessage(shownFile);
        if (f.load.failure == LoadFailure::Layout)
            return LayoutProblemText(f.load.layout);
        // Of the load failures, this is the one that gets the file name put in front here.
        if (f.load.failure == LoadFailure::MissingOrBlank)
            return shownFile + ": " + LoadFailureMessage(shownFile, f.load);
        return LoadFailureMessage(shownFile, f.load);
    case FindingKind::CutShort:
        return ObjectNamed(f) + " is never closed: the form ends inside it";
    case FindingKind::LooseText:
        return "a line of " + ObjectNamed(f) + " that is no property, object or end; the form does not load";
    case FindingKind::UnclosedString:
        return PropertyOf(f) + " holds a quoted string that does not close on its line; the form does not load";
    case FindingKind::DuplicateName:
        return ObjectNamed(f) + " has the name of the object at line " + std::to_string(f.firstLine)
               + "; a form can not hold two objects of one name";
    case FindingKind::MissingReference: {
        // Splits at the first dot: "DataModule1.Query1" is object Query1 of form DataModule1, and
        // "A.B.C" is object "B.C" of form A. Without a dot the value could have named an object or
        // a form, so the message denies both.
        const std::size_t dot = f.value.find('.');
        if (dot != std::string::npos)
            return PropertyOf(f) + " refers to " + f.value + ", but no form " + f.value.substr(0, dot)
                   + " of the project holds an object " + f.value.substr(dot + 1);
        return PropertyOf(f) + " refers to " + f.value + ", which is no object of the form and no form of the project";
    }
    case FindingKind::MissingHandler:
        // Here className is the class that should declare the method, not the class of the object;
        // the ancestors flag only chooses the wording.
        return PropertyOf(f) + " is bound to " + f.value + ", which " + f.className
               + (f.ancestors ? " and its ancestors do not declare" : " does not declare")
               + "; the form will not load (method not found)";
    case FindingKind::DeniedProperty:
        // The rule field is the deny rule that matched, not the id FindingRuleId gives.
        return PropertyOf(f) + " = " + f.value + " is denied by the rule " + f.rule;
    case FindingKind::BinaryFormAsText:
        // Names the attributes file and line that make git treat the form as text, as in
        // ".gitattributes:3".
        return "a binary form that git treats as text (" + f.attributes.file + ":" + std::to_string(f.attributes.line)
               + "); git may change its line-end bytes and damage it; give it -text or binary";
    case FindingKind::FieldWithoutObject:
        // Here object holds the field's name and className the class declaring it.
        return "field " + f.object + " of " + f.className + " has no object of that name in the form";
    case FindingKind::HandlerOrConstant:
        // The value reads as a constant, so the message leaves open whether the property is an
        // event at all, unlike the one for MissingHandler.
        return PropertyOf(f) + " = " + f.value + " names no method of " + f.className + "; " + f.value
               + " reads as a constant, so " + f.property + " may be no event; if it is one, the form will not load";
    case FindingKind::ClassWithoutField:
        // Here className is the object's class, and value names the class whose fields were
        // searched.
        return ObjectNamed(f) + " has no field, and no field of " + f.value + " has the class " + f.className
               + "; the class may not be found when the form loads";
    case FindingKind::MissingProperty: {
        // Only the part before the first dot is reported: "Font.Color" gives "Font". Without a
        // dot, find returns npos and substr keeps the whole name.
        const std::string name = f.property.substr(0, f.property.find('.'));
        return ObjectNamed(f) + ": property " + name + " does not exist in " + f.className + "; the form will not load";
    }
    }
    return std::string();
}

// ReadIgnoreRule and Ignores compare these ids and baseline entries store them, so changing one
// breaks the ignore rules and baselines already written with it.
const char* FindingRuleId(FindingKind kind)
{
    switch (kind) {
    case FindingKind::UnreadableForm: return "unreadable-form";
    case FindingKind::CutShort: return "form-cut-short";
    case FindingKind::LooseText: return "loose-text";
    case FindingKind::UnclosedString: return "unclosed-string";
    case FindingKind::DuplicateName: return "duplicate-name";
    case FindingKind::MissingReference: return "missing-reference";
    case FindingKind::MissingHandler: return "missing-handler";
    case FindingKind::DeniedProperty: return "denied-property";
    case FindingKind::BinaryFormAsText: return "binary-form-as-text";
    case FindingKind::FieldWithoutObject: return "field-without-object";
    case FindingKind::ClassWithoutField: return "class-without-field";
    case FindingKind::HandlerOrConstant: return "handler-or-constant";
    case FindingKind::MissingProperty: return "missing-property";
    }
    // Reached only by a kind without a case. Were such a kind counted in FindingKindCount,
    // ReadIgnoreRule would take an empty rule name for it.
    return "";
}

// Speaks of the kind in general, with nothing from a single finding; a new kind needs a case here,
// in FindingRuleId and in FindingText.
const char* FindingRuleDescription(FindingKind kind)
{
    switch (kind) {
    case FindingKind::UnreadableForm: return "The form file can not be read as a form.";
    case FindingKind::CutShort: return "An object of the form is never closed: the file ends inside it.";
    case FindingKind::LooseText:
        return "A line inside an object is no property, object, collection item or end, nor part of a value.";
    case FindingKind::UnclosedString: return "A quoted string in a property's value does not close on its line.";
    case FindingKind::DuplicateName: return "Two objects of one form (or one frame) have the same name.";
    case FindingKind::MissingReference: return "A property refers to an object that the form and the project do not hold.";
    case FindingKind::MissingHandler: return "An event is bound to a method that the form's class does not declare.";
    case FindingKind::DeniedProperty: return "A property has a value that a --deny rule forbids.";
    case FindingKind::BinaryFormAsText:
        return "A binary form file that the repository's .gitattributes treats as text.";
    case FindingKind::FieldWithoutObject: return "A field of the form class has no object of that name in the form.";
    case FindingKind::HandlerOrConstant:
        return "A property named like an event has a value that reads as a constant of an enumerated type, not a method.";
    case FindingKind::ClassWithoutField:
        return "An object has no field and its class is the type of no field, so the loader may not find the class.";
    case FindingKind::MissingProperty:
        return "An object of a standard LCL class in an .lfm form sets a property its class does not have.";
    }
    return "";
}
