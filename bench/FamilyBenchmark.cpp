/*
 * Measures how removals spread through forms that inherit from each other. One part writes a
 * made-up family, a base form with its descendants, and times a separate process that clears the
 * base's panel. The other reads a real project and plans the removal of its declared objects one
 * at a time, gathering in a single Reach how many other forms each plan would change. Planning
 * saves nothing, while the made-up family is changed on disk and so is written anew for each run.
 */
#include "FamilyBenchmark.h"

#include "FileDiskTools.h"
#include "FormFamily.h"
#include "FormProject.h"
#include "ProcessTiming.h"
#include "Timing.h"

#include <filesystem>
#include <iomanip>
#include <ostream>
#include <set>
#include <vector>

namespace {

// Totals over all planned removals of a project. The two sets hold each form once, however many
// removals touch it, so their sizes count forms and not removals.
struct Reach {
    std::size_t removals = 0;         // objects declared by a form with descendants or users
    std::size_t reaching = 0;         // removals that changed another form
    std::size_t blocks = 0;           // repeated blocks removed in all
    std::size_t mostForms = 0;        // the most forms one removal changed
    std::set<std::string> reachedForms;
    std::set<std::string> families;   // forms whose removals reached another
    double planMs = 0;
};

// Plans one removal at a time against the same unchanged project, so no plan depends on an earlier
// one. Forms that fail to load are passed over without a message and add nothing to the totals.
void PlanEveryRemoval(const FormProject& project, Reach& reach)
{
    for (const ProjectForm& projectForm : project.Forms()) {
        FormDocument form;
        if (!form.Load(projectForm.path).ok())
            continue;
        const MemoryOutline& outline = form.Outline();
        // Starts at 1 because entry 0 is the root object, which is the form itself.
        for (std::size_t e = 1; e < outline.size(); ++e) {
            const auto entry = static_cast<Outline::Entry>(e);
            // Only objects the form declares itself count. Inherited and inline entries are
            // skipped, as are objects without a name.
            if (outline.Kind(entry) != ObjectKind::Object || outline.Name(entry).empty())
                continue;
            FamilyPlan plan;
            // A single run is enough, since the figure wanted is the sum over all removals.
            reach.planMs += MedianMs(1, [&] { plan = PlanFamilyRemoval(form, {outline.HeaderLine(entry) - 1}, {}, project); });
            ++reach.removals;
            std::size_t changed = 0;
            for (const FamilyMember& member : plan.members) {
                // A member without blocks would not be changed by this removal, so it isn't
                // counted as reached.
                if (member.blocks.empty())
                    continue;
                ++changed;
                reach.blocks += member.blocks.size();
                reach.reachedForms.insert(member.form->FileName());
            }
            if (changed > 0) {
                ++reach.reaching;
                reach.families.insert(projectForm.path);
            }
            reach.mostForms = std::max(reach.mostForms, changed);
        }
    }
}

// A form and its unit: Name's form of class TName, whose class derives
// from Parent; an inherited form when Inherits.
std::size_t WriteFormAndUnit(const std::string& folder, const std::string& name, const std::string& parent,
                             bool inherits)
{
    // The descendant repeats Panel1 as "inherited" with a Left of its own, 9 against the base's 8,
    // so clearing the panel in the base has a block to remove in every descendant.
    const std::string form = inherits ? "inherited " + name + ": T" + name + "\r\n  inherited Panel1: TPanel\r\n"
                                                                               "    Left = 9\r\n  end\r\nend\r\n"
                                      : "object " + name + ": T" + name + "\r\n  Left = 0\r\n"
                                        "  object Panel1: TPanel\r\n    Left = 8\r\n  end\r\nend\r\n";
    // The unit is what links the family: class(TBase) and "uses Base" name the parent, and only
    // the base declares the Panel1 field.
    const std::string unit = "unit " + name + ";\r\ninterface\r\n" + (inherits ? "uses Base;\r\n" : "")
                             + "type\r\n  T" + name + " = class(" + parent + ")\r\n"
                             + (inherits ? "" : "    Panel1: TPanel;\r\n") + "  end;\r\nimplementation\r\nend.\r\n";
    WriteStrToFile(form, folder + "/" + name + ".dfm");
    WriteStrToFile(unit, folder + "/" + name + ".pas");
    return form.size() + unit.size();
}

// The base form and its descendants, afresh; returns their bytes.
std::size_t WriteFamily(const std::string& folder, int descendants)
{
    // A folder that isn't there yet is no error here, and the folder is created again just below.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    std::size_t bytes = WriteFormAndUnit(folder, "Base", "TForm", false);
    for (int i = 1; i <= descendants; ++i)
        bytes += WriteFormAndUnit(folder, "Form" + std::to_string(i), "TBase", true);
    return bytes;
}

} // namespace

void BenchmarkFamilyClear(const std::string& folder, int descendants, int runs, const std::string& self,
                          const std::string& cliProgram, Figures& figures)
{
    std::size_t bytes = 0;
    std::vector<double> times;
    std::vector<double> peaks;
    for (int run = 0; run < runs; ++run) {
        // The clear takes the panel out of the base and its descendants, so without a fresh family
        // the second run would find nothing to clear. The writing isn't part of the measured
        // process.
        bytes = WriteFamily(folder, descendants);
        const ProcessCost cost = MeasureProcessApart(self,
            {cliProgram, "clear", folder + "/Base.dfm", "--name", "Panel1", "--project", folder});
        times.push_back(cost.ms);
        peaks.push_back(cost.peakRssMb);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    // The count becomes part of each key, so 1000 descendants give family_1000_clear_ms.
    const std::string prefix = "family_" + std::to_string(descendants);
    figures[prefix + "_bytes_mb"] = static_cast<double>(bytes) / (1 << 20);
    figures[prefix + "_clear_ms"] = Median(times);
    figures[prefix + "_peak_rss_mb"] = Median(peaks);
}

void BenchmarkProject(const std::string& folder, int runs, std::ostream& out)
{
    FormProject project;
    // Each run replaces project, and the last one read is used for the counts and plans below.
    const double readMs = MedianMs(runs, [&] { project = FormProject::Read(folder); });
    std::size_t inherited = 0;
    std::size_t withParent = 0;
    std::size_t withAncestorHere = 0;
    for (const ProjectForm& form : project.Forms()) {
        inherited += form.rootKind == ObjectKind::Inherited ? 1 : 0;
        withParent += form.parentClass.empty() ? 0 : 1;
        // Counts a form only when its parent class is known and also belongs to a form in this
        // project, so this number can't exceed withParent.
        withAncestorHere += !form.parentClass.empty() && !project.FormsOfClass(form.parentClass).empty() ? 1 : 0;
    }
    out << std::fixed << std::setprecision(1) << folder << ": " << project.Forms().size() << " forms (" << inherited
        << " inherited, " << withParent << " with a parent class read from the unit, " << withAncestorHere
        << " of them a form of the project); read in " << readMs
        << " ms (median of " << runs << ")\n";
    Reach reach;
    PlanEveryRemoval(project, reach);
    out << "removals planned: " << reach.removals << " (every named object a form declares), in " << reach.planMs
        << " ms all told\n"
        << "reached other forms: " << reach.reaching << " removals, from " << reach.families.size()
        << " forms, into " << reach.reachedForms.size() << " forms (" << reach.blocks
        << " repeated blocks); the most forms one removal changed: " << reach.mostForms << "\n";
}
