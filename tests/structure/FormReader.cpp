/*
 * Parses a text form by recursive descent into a FormTree, and lists, edits, compares and prints
 * such trees. Reader moves one shared cursor over the lines; each parsing method picks up at its
 * construct's next unread line and leaves the cursor behind the last line it used. The first
 * failure is recorded and sends the cursor to the end, which stops every loop on the way out.
 * Trees own copies of their text, and objects are identified by header line, which removing
 * another object does not change.
 */
#include "FormReader.h"

#include "PlainText.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace {

// The length test comes first, so the index after the keyword is in range. Requiring a space there
// keeps a property such as "objectCount = 1" from passing as a header.
bool IsKeywordLine(std::string_view t, std::string_view keyword)
{
    return t.size() > keyword.size() && t.substr(0, keyword.size()) == keyword && t[keyword.size()] == ' ';
}

bool IsHeader(std::string_view t)
{
    return IsKeywordLine(t, "object") || IsKeywordLine(t, "inherited") || IsKeywordLine(t, "inline");
}

bool IsNameChar(char c)
{
    // The cast matters: isalnum is undefined for negative values, which a plain char above 127 may
    // give. The dot admits names such as Font.Name.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

// Whether a value's brackets close on this line, counting nested pairs
// outside quoted strings (lists may hold lists: "( 'a' () 'b' )").
bool ClosesOutsideQuotes(std::string_view s, char open, char close, int& depth)
{
    // Quoting starts afresh on each line, while depth belongs to the caller and carries over. "(
    // 'a' () 'b' )" counts 1, 2, 1, 0 and closes at the last bracket.
    bool quoted = false;
    for (char c : s) {
        if (c == '\'')
            quoted = !quoted;  // a doubled quote toggles twice
        else if (!quoted && c == open)
            ++depth;
        else if (!quoted && c == close && --depth == 0)
            return true;
    }
    return false;
}

class Reader {
public:
    // The lines are views, so the text must outlive the Reader.
    explicit Reader(std::string_view text) : lines_(SplitLines(text)) {}

    FormTree Read()
    {
        // Text with only blank lines gives an empty tree without error, and several roots are
        // accepted. After a failure the tree still holds what was read so far.
        FormTree tree;
        SkipBlank();
        while (pos_ < lines_.size() && error_.empty()) {
            if (!IsHeader(Current()))
                Fail("expected an object header");
            else
                tree.roots.push_back(Object());
            SkipBlank();
        }
        tree.error = error_;
        tree.errorLine = errorLine_;
        return tree;
    }

private:
    // Needs pos_ to be inside lines_; callers check this first.
    std::string_view Current() const { return TrimControls(lines_[pos_]); }

    void SkipBlank()
    {
        while (pos_ < lines_.size() && Current().empty())
            ++pos_;
    }

    void Fail(std::string message)
    {
        // Callers that unwind find the cursor at the end and report failures of their own, such as
        // a missing end. Only the first message names the real cause.
        if (!error_.empty())
            return;
        error_ = std::move(message);
        // Must be taken before the cursor jumps to the end on the next line.
        errorLine_ = pos_ + 1;
        pos_ = lines_.size();
    }

    // keyword [Name :] Type [ '[' index ']' ]
    FormObject Object()
    {
        FormObject object;
        object.line = pos_ + 1;
        object.header = std::string(lines_[pos_]);
        const std::string_view t = Current();
        // The space is sure to be found, because callers enter only when IsHeader has seen one
        // after the keyword.
        std::string_view rest = TrimControls(t.substr(t.find(' ')));
        const std::size_t colon = rest.find(':');
        if (colon != std::string_view::npos) {
            object.name = std::string(TrimControls(rest.substr(0, colon)));
            rest = TrimControls(rest.substr(colon + 1));
        }
        // Stops at the first space, so "TFrame1 [2]" gives TFrame1; the index survives in header,
        // which is compared too.
        object.type = std::string(rest.substr(0, rest.find(' ')));
        if (object.type.empty() || (colon != std::string_view::npos && object.name.empty())) {
            Fail("malformed object header");
            return object;
        }
        ++pos_;
        for (SkipBlank(); pos_ < lines_.size(); SkipBlank()) {
            const std::string_view line = Current();
            if (line == "end") {
                ++pos_;
                return object;
            }
            if (IsHeader(line))
                object.children.push_back(Object());
            else
                object.properties.push_back(Property());
        }
        Fail("object without its closing end");
        return object;
    }

    // Name = Value, where a value may run over several lines.
    std::string Property()
    {
        const std::size_t first = pos_;
        const std::string_view t = Current();
        const std::size_t equals = t.find('=');
        // Without "=" the name is empty and the line is refused. That is how a stray "item" or
        // "end>" directly inside an object becomes an error.
        const std::string_view name = TrimControls(t.substr(0, equals == std::string_view::npos ? 0 : equals));
        if (name.empty() || !std::all_of(name.begin(), name.end(), IsNameChar)) {
            Fail("expected a property");
            return {};
        }
        const std::string_view value = TrimControls(t.substr(equals + 1));
        ++pos_;
        // "<>" matches no branch here: an empty collection is complete on its own line.
        if (value == "<") {
            Collection();
        } else if (value == "{") {
            // Starts at depth 1 because the opening brace is on the line already passed.
            Until('{', '}', 1);
        } else if (!value.empty() && (value.front() == '(' || value.front() == '[')) {
            // A list or a set, closed on this line or a later one.
            const char open = value.front();
            // Carries the brackets still open after the first line into Until: "( (" hands over 2.
            int depth = 0;
            if (!ClosesOutsideQuotes(value, open, open == '(' ? ')' : ']', depth))
                Until(open, open == '(' ? ')' : ']', depth);
        } else if (value.empty() || value.back() == '+') {
            // A long string starts on the next line, or goes on there.
            Continuation();
        }
        std::string raw;
        // Copies the lines untrimmed, so the comparison of trees also notices a change inside a
        // long value.
        for (std::size_t i = first; i < pos_ && i < lines_.size(); ++i) {
            if (i > first)
                raw += '\n';
            raw.append(lines_[i]);
        }
        return raw;
    }

    // Lines up to the one that closes the bracket outside a string.
    void Until(char open, char close, int depth)
    {
        for (; pos_ < lines_.size(); ++pos_) {
            if (ClosesOutsideQuotes(lines_[pos_], open, close, depth)) {
                ++pos_;
                return;
            }
        }
        Fail(std::string("value without its closing ") + close);
    }

    // A string split as 'abc' + / 'def'.
    void Continuation()
    {
        for (; pos_ < lines_.size(); ++pos_) {
            const std::string_view t = Current();
            // A blank line is refused here, unlike between properties. The empty test also guards
            // front() and back().
            if (t.empty() || (t.front() != '\'' && t.front() != '#')) {
                Fail("expected the rest of a string");
                return;
            }
            if (t.back() != '+') {
                ++pos_;
                return;
            }
        }
        Fail("string without its end");
    }

    // item ... end, item ... end> : the last item closes the collection.
    void Collection()
    {
        for (SkipBlank(); pos_ < lines_.size(); SkipBlank()) {
            if (Current() != "item") {
                Fail("expected a collection item");
                return;
            }
            ++pos_;
            for (SkipBlank(); pos_ < lines_.size(); SkipBlank()) {
                const std::string_view line = Current();
                // Plain "end" closes just the item, after which another "item" must follow; "end>"
                // closes the collection as well.
                if (line == "end" || line == "end>")
                    break;
                if (IsHeader(line)) {
                    Fail("object header inside a collection item");
                    return;
                }
                // Called to check the value and move past it. The text is dropped, since the
                // enclosing property copies all these lines itself.
                Property();
            }
            // The text ran out or an inner read failed; Current() must not be called then.
            if (pos_ == lines_.size())
                break;
            const bool last = Current() == "end>";
            ++pos_;
            if (last)
                return;
        }
        Fail("collection without its closing end>");
    }

    std::vector<std::string_view> lines_;
    std::size_t pos_ = 0;
    std::string error_;
    std::size_t errorLine_ = 0;
};

void DumpObject(const FormObject& object, int depth, std::string& out)
{
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    out += indent + std::to_string(object.line) + ": " + object.name + " : " + object.type + "\n";
    for (const std::string& property : object.properties)
        out += indent + "  | " + property + "\n";
    for (const FormObject& child : object.children)
        DumpObject(child, depth + 1, out);
}

bool Remove(std::vector<FormObject>& siblings, std::size_t line)
{
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].line == line) {
            // The children are moved out first, as erasing the object would destroy them. Removing
            // B, which holds D and E, from A, B, C gives A, D, E, C.
            std::vector<FormObject> children = std::move(siblings[i].children);
            siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(i));
            siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(i),
                            std::make_move_iterator(children.begin()), std::make_move_iterator(children.end()));
            return true;
        }
        // Returns as soon as something was removed, so no loop goes on over a changed list.
        if (Remove(siblings[i].children, line))
            return true;
    }
    return false;
}

} // namespace

bool FormObject::operator==(const FormObject& other) const
{
    return line == other.line && header == other.header && name == other.name && type == other.type
           && properties == other.properties && children == other.children;
}

FormTree ReadForm(std::string_view text)
{
    return Reader(text).Read();
}

std::vector<const FormObject*> Preorder(const FormTree& tree)
{
    // The pointers lead into the tree and hold only while it lives unchanged.
    std::vector<const FormObject*> order;
    std::function<void(const FormObject&)> visit = [&](const FormObject& object) {
        order.push_back(&object);
        for (const FormObject& child : object.children)
            visit(child);
    };
    for (const FormObject& root : tree.roots)
        visit(root);
    return order;
}

FormTree WithoutObject(const FormTree& tree, std::size_t line)
{
    // Works on a copy; a line that heads no object gives the tree back as it was.
    FormTree result = tree;
    Remove(result.roots, line);
    return result;
}

std::string Dump(const FormTree& tree)
{
    std::string out;
    if (!tree.ok())
        out += "error on line " + std::to_string(tree.errorLine) + ": " + tree.error + "\n";
    for (const FormObject& root : tree.roots)
        DumpObject(root, 0, out);
    return out;
}
