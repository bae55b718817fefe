/*
 * Keeps one whole text of the unit per recorded step, with position_ counting the steps in effect,
 * so undo and redo only move that count. Plan works on the current text and stores nothing; Record
 * then adds the text after the step. Open starts by dropping all earlier state.
 */
#include "UnitSteps.h"

#include "UnitMessages.h"

#include <stdexcept>

void UnitSteps::Open(const std::string& formFileName)
{
    *this = UnitSteps();
    if (formFileName.empty())
        return;
    files_ = FindUnitBeside(formFileName);
    found_ = !files_.unit.empty() && ReadWholeFile(files_.unit, read_, &stamp_).ok();
    if (!found_)
        return;
    saved_ = read_;
    if (!files_.source.empty() && !ReadWholeFile(files_.source, source_).ok())
        source_.clear();
}

UnitPlan UnitSteps::Plan(const FormDocument& form, const std::vector<std::size_t>& headers) const
{
    if (IsUtf16Text(Text()))
        throw std::runtime_error(files_.unit + ": " + Utf16UnitText() + ", and so was the form");
    try {
        return PlanUnitChange(ReadFormObjectFacts(form.Lines(), form.Outline(), headers), Text(), files_.language, source_);
    } catch (const UnitEditsOverlap& fault) {
        throw std::runtime_error(files_.unit + ":" + std::to_string(fault.Line()) + ": " + UnitEditsOverlapText());
    }
}

void UnitSteps::Record(const UnitPlan* plan)
{
    std::string after = plan && plan->classFound ? plan->text : Text();
    // With three steps of which two are undone, position_ is 1: the two later texts go, the new
    // one becomes texts_[1], and position_ 2 makes Text return it.
    texts_.resize(position_);
    texts_.push_back(std::move(after));
    ++position_;
}

void UnitSteps::Undo()
{
    if (position_ > 0)
        --position_;
}

void UnitSteps::Redo()
{
    if (position_ < texts_.size())
        ++position_;
}

void UnitSteps::Saved(const FileStamp& stamp)
{
    saved_ = Text();
    stamp_ = stamp;
}
