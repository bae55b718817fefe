/*
 * Builds a form text of about the wanted size from a seeded random stream, so the same options
 * give the same text. Writer adds random children to one root object until the text is long
 * enough, and containers and frames call back into the same choice to nest. All methods append to
 * one string and draw from one generator, which makes the order of the draws part of the result:
 * an added, dropped or moved draw changes everything after it.
 */
#include "FormGenerator.h"

#include <string_view>

namespace {

// splitmix64: tiny, fast and the same on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next()
    {
        // Unsigned arithmetic wraps around by definition, which the mixing below relies on.
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1, so Below(6) can index an array of six. n must be positive.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t state_;
};

// Good for one Generate call, which moves the text out and leaves the counter and the random
// stream advanced.
class Writer {
public:
    Writer(const FormGeneratorOptions& options) : options_(options), random_(options.seed) {}

    std::string Generate()
    {
        // The extra room is for the text past the target: an object begun just before it is still
        // finished.
        out_.reserve(options_.targetBytes + 4096);
        Line(0, "object MainForm: TMainForm");
        FormProperties(1);
        // Fullness is tested between objects and never inside a plain one, so the text ends at or
        // a little past targetBytes with each "end" in place.
        while (!Full())
            Child(1, 0);
        Line(0, "end");
        return std::move(out_);
    }

private:
    bool Full() const { return out_.size() >= options_.targetBytes; }

    // The one place where text is added, so indentation of two spaces a level and the chosen line
    // break hold for the whole form.
    void Line(int indent, std::string_view text)
    {
        out_.append(static_cast<std::size_t>(indent) * 2, ' ');
        out_.append(text);
        out_.append(options_.lineBreak);
    }

    // One counter serves all kinds, as in Panel1, Control2, Grid3, so no two names share a number.
    std::string Name(std::string_view kind) { return std::string(kind) + std::to_string(++counter_); }

    void Header(int indent, std::string_view keyword, const std::string& name, std::string_view type,
                std::string_view suffix = {})
    {
        Line(indent, std::string(keyword) + " " + name + ": " + std::string(type) + std::string(suffix));
    }

    void FormProperties(int indent)
    {
        Line(indent, "Left = 0");
        Line(indent, "Top = 0");
        Line(indent, "Caption = 'Generated form'");
        Line(indent, "ClientHeight = 600");
        Line(indent, "ClientWidth = 800");
        Line(indent, "Font.Name = 'Tahoma'");
        Line(indent, "OldCreateOrder = False");
        Line(indent, "OnCreate = FormCreate");
        Line(indent, "TextHeight = 13");
    }

    void Bounds(int indent)
    {
        // Each draw has its own statement, which fixes their order. Joined in one expression, the
        // order could differ between compilers and so could the form.
        Line(indent, "Left = " + std::to_string(random_.Below(800)));
        Line(indent, "Top = " + std::to_string(random_.Below(600)));
        Line(indent, "Width = " + std::to_string(20 + random_.Below(300)));
        Line(indent, "Height = " + std::to_string(20 + random_.Below(200)));
    }

    // Picks the next object by a number from 0 to 99. Below maxDepth, 14 in 100 are containers and
    // 7 are frames. At maxDepth those picks fall through to the next branch that fits: a 5 becomes
    // a control and a 58 a memo, so nesting stops but the form still grows.
    void Child(int indent, int depth)
    {
        const int pick = random_.Below(100);
        if (depth < options_.maxDepth && pick < 14)
            Container(indent, depth);
        else if (pick < 40)
            Control(indent);
        else if (pick < 50)
            Grid(indent);
        else if (pick < 55)
            ActionBar(indent);
        else if (pick < 62 && depth < options_.maxDepth)
            Frame(indent, depth);
        else if (pick < 72)
            Memo(indent);
        else if (pick < 82)
            Image(indent);
        else if (pick < 86)
            Unnamed(indent);
        else
            Control(indent);
    }

    void Container(int indent, int depth)
    {
        const std::string name = Name("Panel");
        Header(indent, "object", name, random_.Below(2) ? "TPanel" : "TGroupBox");
        Bounds(indent + 1);
        Line(indent + 1, "Caption = '" + name + "'");
        Line(indent + 1, "TabOrder = " + std::to_string(random_.Below(20)));
        // One to eight children are planned, but the loop stops once the form is full. The closing
        // "end" is written either way.
        const int children = 1 + random_.Below(8);
        for (int i = 0; i < children && !Full(); ++i)
            Child(indent + 1, depth + 1);
        Line(indent, "end");
    }

    void Control(int indent)
    {
        static const char* const types[] = {"TButton", "TLabel", "TEdit", "TCheckBox", "TComboBox", "TBitBtn"};
        const std::string name = Name("Control");
        Header(indent, "object", name, types[random_.Below(6)]);
        Bounds(indent + 1);
        Line(indent + 1, "Caption = '" + name + " caption'");
        Line(indent + 1, "TabOrder = " + std::to_string(random_.Below(20)));
        if (random_.Below(2))
            Line(indent + 1, "OnClick = " + name + "Click");
        Line(indent, "end");
    }

    void Grid(int indent)
    {
        const std::string name = Name("Grid");
        Header(indent, "object", name, "TDBGrid");
        Bounds(indent + 1);
        Line(indent + 1, "DataSource = DataSource1");
        Line(indent + 1, "Columns = <");
        const int columns = 1 + random_.Below(6);
        for (int i = 0; i < columns; ++i) {
            Line(indent + 2, "item");
            Line(indent + 3, "Expanded = False");
            Line(indent + 3, "FieldName = 'FIELD" + std::to_string(i) + "'");
            Line(indent + 3, "Title.Caption = 'Column " + std::to_string(i) + "'");
            Line(indent + 3, "Width = " + std::to_string(40 + random_.Below(100)));
            Line(indent + 3, "Visible = True");
            // The last item closes the collection as well: with three columns, the lines are
            // "end", "end" and "end>".
            Line(indent + 2, i + 1 == columns ? "end>" : "end");
        }
        Line(indent, "end");
    }

    // Writes one to three items, each of which may hold a nested collection. Levels run from 0 to
    // 2, so there are at most three collections inside each other; at level 2 the test stops
    // before drawing a random number.
    void ItemCollection(int indent, std::string_view property, int level)
    {
        Line(indent, std::string(property) + " = <");
        const int items = 1 + random_.Below(3);
        for (int i = 0; i < items; ++i) {
            Line(indent + 1, "item");
            Line(indent + 2, "Caption = '&Item " + std::to_string(i) + "'");
            if (level < 2 && random_.Below(2))
                ItemCollection(indent + 2, "Items", level + 1);
            Line(indent + 1, i + 1 == items ? "end>" : "end");
        }
    }

    void ActionBar(int indent)
    {
        const std::string name = Name("ActionManager");
        Header(indent, "object", name, "TActionManager");
        ItemCollection(indent + 1, "ActionBars", 0);
        Line(indent + 1, "Left = 16");
        Line(indent + 1, "Top = 8");
        Line(indent + 1, "StyleName = 'Platform Default'");
        Line(indent, "end");
    }

    // Writes an inline object holding one to three inherited labels, about half of them with the
    // position suffix " [0]".
    void Frame(int indent, int depth)
    {
        const std::string name = Name("Frame");
        Header(indent, "inline", name, "TToolbarFrame");
        Bounds(indent + 1);
        Line(indent + 1, "TabOrder = 0");
        const int children = 1 + random_.Below(3);
        for (int i = 0; i < children && !Full(); ++i) {
            const std::string inner = Name("Label");
            Header(indent + 1, "inherited", inner, "TLabel", random_.Below(2) ? " [0]" : "");
            Line(indent + 2, "Caption = 'Inherited " + inner + "'");
            // A child in here sits below both the frame and the label, so its depth grows by two.
            // Testing depth + 1 keeps it from passing maxDepth: with a maximum of 4, a frame at
            // depth 2 may hold a child at depth 4, which can't nest further.
            if (depth + 1 < options_.maxDepth && random_.Below(3) == 0)
                Child(indent + 2, depth + 2);
            Line(indent + 1, "end");
        }
        Line(indent, "end");
    }

    void Memo(int indent)
    {
        const std::string name = Name("Memo");
        Header(indent, "object", name, "TMemo");
        Bounds(indent + 1);
        Line(indent + 1, "Lines.Strings = (");
        const int lines = 1 + random_.Below(6);
        // The closing bracket belongs on the last string's own line, and there is at least one
        // line to carry it.
        for (int i = 0; i < lines; ++i)
            Line(indent + 2, "'Line " + std::to_string(i) + " of the memo'" + (i + 1 == lines ? ")" : ""));
        Line(indent + 1, "TabOrder = 1");
        Line(indent, "end");
    }

    void Image(int indent)
    {
        static const char hex[] = "0123456789ABCDEF";
        const std::string name = Name("Image");
        Header(indent, "object", name, "TImage");
        Bounds(indent + 1);
        Line(indent + 1, "Picture.Data = {");
        // Gives 4 to 123 rows of 64 hex digits, 32 bytes a row, so an image can take far more of
        // the text than any plain control.
        const int rows = 4 + random_.Below(120);
        std::string row(64, '0');
        for (int r = 0; r < rows; ++r) {
            std::uint64_t bits = random_.Next();
            // Each digit uses four bits, so a 64-bit number lasts 16 digits and is renewed at
            // positions 0, 16, 32 and 48.
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (i % 16 == 0)
                    bits = random_.Next();
                row[i] = hex[bits & 15];
                bits >>= 4;
            }
            Line(indent + 2, r + 1 == rows ? row + "}" : row);
        }
        Line(indent, "end");
    }

    // Gives readers of the form an object header without a name. It takes no number from the
    // counter.
    void Unnamed(int indent)
    {
        Line(indent, "object TMenuItem");
        Line(indent + 1, "Caption = '-'");
        Line(indent, "end");
    }

    // Only a reference, so the options must outlive the writer. GenerateForm's temporary writer is
    // gone before its caller's options can be.
    const FormGeneratorOptions& options_;
    Random random_;
    std::string out_;
    int counter_ = 0;
};

} // namespace

std::string GenerateForm(const FormGeneratorOptions& options)
{
    return Writer(options).Generate();
}
