/*
 * Works out which line-end attributes apply to one file, starting from nothing but its path.
 * ReadGitTextAttributes resolves the path, climbs to the nearest folder with .git, then feeds each
 * attributes file from the top folder down to ApplyAttributeLines. That splits lines into words,
 * tests the first word as a pattern and hands the others to StateSetter, which overwrites one
 * shared state. Later calls override earlier ones, so the reading order decides the outcome. The
 * macro list is shared the same way: a macro works only for lines read after its definition.
 */
#include "GitAttributes.h"

#include "FileDiskTools.h"
#include "FolderWalk.h"
#include "StrTools.h"

#include <algorithm>

namespace {

// Wildcard matching as git's wildmatch does for attribute patterns: "*" and
// "?" never match "/", "**" between slashes (or at either end) matches any
// number of folders, "[...]" a class, a backslash the next byte as it is.
bool Match(std::string_view p, std::string_view t)
{
    // Both views shrink from the front in step; recursion happens only at a star, where several
    // lengths have to be tried.
    while (!p.empty()) {
        const char c = p.front();
        if (c == '*') {
            const bool doubleStar = p.size() > 1 && p[1] == '*';
            if (doubleStar) {
                std::string_view rest = p.substr(2);
                if (rest.empty())
                    return true;  // "**" at the end: everything below
                if (rest.front() == '/') {
                    // "**/": zero or more whole folders.
                    rest.remove_prefix(1);
                    for (std::size_t at = 0;; ++at) {
                        if (Match(rest, t.substr(at)))
                            return true;
                        at = t.find('/', at);
                        if (at == std::string_view::npos)
                            return false;
                    }
                }
                p = p.substr(1);  // "**" inside a name is a "*"
                continue;
            }
            const std::string_view rest = p.substr(1);
            // The rest is tried before the stop test, so a star may match nothing, run to the end
            // of the text, or stop right before a slash that the rest then matches itself.
            for (std::size_t at = 0;; ++at) {
                if (Match(rest, t.substr(at)))
                    return true;
                if (at == t.size() || t[at] == '/')
                    return false;
            }
        }
        if (t.empty())
            return false;
        if (c == '?') {
            if (t.front() == '/')
                return false;
        } else if (c == '[') {
            std::size_t i = 1;
            const bool negated = i < p.size() && (p[i] == '!' || p[i] == '^');
            i += negated ? 1 : 0;
            bool matched = false;
            bool first = true;
            // A "]" in first place is a member, not the end: "[]a]" accepts "]" or "a".
            for (; i < p.size() && (first || p[i] != ']'); ++i, first = false) {
                char low = p[i];
                if (low == '\\' && i + 1 < p.size())
                    low = p[++i];
                char high = low;
                // A "-" right before the closing "]" makes no range, so "[a-]" accepts "a" or "-".
                if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
                    high = p[i + 2];
                    i += 2;
                }
                // Compared as unsigned bytes, so that ranges stay in order for bytes above 127
                // where char is signed.
                const auto u = static_cast<unsigned char>(t.front());
                matched = matched || (u >= static_cast<unsigned char>(low) && u <= static_cast<unsigned char>(high));
            }
            if (i >= p.size())
                return false;  // no closing "]": the pattern matches nothing
            if (matched == negated || t.front() == '/')
                return false;
            p = p.substr(i + 1);
            t = t.substr(1);
            continue;
        } else {
            char literal = c;
            // A backslash that ends the pattern has nothing to escape and stands for itself.
            if (c == '\\' && p.size() > 1) {
                p.remove_prefix(1);
                literal = p.front();
            }
            if (t.front() != literal)
                return false;
        }
        p.remove_prefix(1);
        t.remove_prefix(1);
    }
    // The pattern is used up; it matches only if the text is too, so "a" does not match "ab".
    return t.empty();
}

// The words are views into the line and are valid only as long as its storage. Runs of blanks and
// tabs count as one separator, and an empty line gives no words.
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (true) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        if (at == line.size())
            return words;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t')
            ++at;
        words.push_back(line.substr(start, at - start));
    }
}

// Applies the attribute words of one matching line to the state, recording that line as the source
// of each change. State and macros are held by reference and must outlive the setter.
class StateSetter {
public:
    StateSetter(GitTextAttributes& state, const std::vector<std::string>& macros, AttributeSource source)
        : state_(state), macros_(macros), source_(std::move(source))
    {
    }

    void Apply(std::string_view word, int depth = 0)
    {
        if (word == "text") {
            SetText(GitTextAttributes::Text::Set);
        } else if (word == "-text") {
            SetText(GitTextAttributes::Text::Unset);
        } else if (word == "!text") {
            SetText(GitTextAttributes::Text::Unspecified);
        } else if (word.substr(0, 5) == "text=") {
            // A value other than auto counts as if text had not been said, which leaves the
            // decision to eol.
            SetText(word == "text=auto" ? GitTextAttributes::Text::Auto : GitTextAttributes::Text::Unspecified);
        } else if (word.substr(0, 4) == "eol=") {
            // The value is not looked at: lf and crlf both mean that line ends are converted.
            SetEol(true);
        } else if (word == "-eol" || word == "!eol" || word == "eol") {
            SetEol(false);  // eol without a value says no conversion
        } else if (word == "binary") {
            // Takes effect directly, without a search of the macro list.
            SetText(GitTextAttributes::Text::Unset);
        } else if (depth < 8) {
            // Macros may name other macros. The depth limit ends one that names itself, which
            // would otherwise recurse without end.
            for (const std::string& macro : macros_) {
                const std::vector<std::string_view> parts = Words(macro);
                if (!parts.empty() && parts[0] == word) {
                    for (std::size_t k = 1; k < parts.size(); ++k)
                        Apply(parts[k], depth + 1);
                }
            }
        }
    }

private:
    void SetText(GitTextAttributes::Text text)
    {
        state_.text = text;
        state_.textSource = source_;
    }
    void SetEol(bool set)
    {
        state_.eolSet = set;
        state_.eolSource = source_;
    }

    GitTextAttributes& state_;
    const std::vector<std::string>& macros_;
    AttributeSource source_;
};

// The folder part of a "/"-separated path; empty for a name alone.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

bool GitTextAttributes::TreatsAsText(bool hasNul) const
{
    // Only an unspecified text looks at eol: with "-text eol=lf" the answer stays false.
    switch (text) {
    case Text::Set: return true;
    case Text::Unset: return false;
    case Text::Auto: return !hasNul;
    case Text::Unspecified: return eolSet;
    }
    return false;
}

bool GitPatternMatches(std::string_view pattern, std::string_view relativePath)
{
    if (pattern.empty() || pattern.back() == '/')
        return false;  // a folder pattern names no file
    if (pattern.find('/') == std::string_view::npos) {
        const std::size_t slash = relativePath.rfind('/');
        // Without a slash only the last name counts: "*.dfm" matches "src/Form1.dfm".
        return Match(pattern, slash == std::string_view::npos ? relativePath : relativePath.substr(slash + 1));
    }
    // The leading slash has already tied the pattern to the attributes file's folder; relative
    // paths have none, so it must go before matching.
    if (pattern.front() == '/')
        pattern.remove_prefix(1);
    return Match(pattern, relativePath);
}

void ApplyAttributeLines(std::string_view text, const std::string& source, std::string_view relativePath,
                         std::vector<std::string>& macros, GitTextAttributes& state)
{
    for (std::size_t lineNumber = 1; !text.empty(); ++lineNumber) {
        std::string_view line;
        CutFirstLine(text, line);
        const std::vector<std::string_view> words = Words(line);
        // Blank, a comment, or a negated pattern (which git refuses).
        if (words.empty() || words[0].front() == '#' || words[0].front() == '!')
            continue;
        if (words[0].substr(0, 6) == "[attr]") {
            // Stored as a string of its own, since the words point into text that may be gone when
            // a later file uses the macro.
            std::string macro(words[0].substr(6));
            for (std::size_t k = 1; k < words.size(); ++k)
                macro.append(" ").append(words[k]);
            macros.push_back(std::move(macro));
        } else if (GitPatternMatches(words[0], relativePath)) {
            StateSetter setter(state, macros, {source, lineNumber});
            for (std::size_t k = 1; k < words.size(); ++k)
                setter.Apply(words[k]);
        }
    }
}

GitTextAttributes ReadGitTextAttributes(const std::string& path)
{
    GitTextAttributes state;
    std::string file = ResolvedPath(path);
#ifdef _WIN32
    std::replace(file.begin(), file.end(), '\\', '/');
#endif
    if (file.empty())
        return state;
    // The repository: the nearest folder above holding .git.
    std::vector<std::string> folders;  // from the file's folder up to the repository's
    // For /w/a/x.txt the folders tried are "/w/a", "/w" and "", the last meaning the root.
    for (std::string folder = FolderOf(file);; folder = FolderOf(folder)) {
        folders.push_back(folder);
        if (LookAtPath((folder.empty() ? std::string("/") : folder) + "/.git").kind != PathKind::Missing) {
            state.inRepository = true;
            break;
        }
        // The root, or a bare drive such as "C:", has been tried by now; FolderOf would give an
        // empty name again and again.
        if (folder.empty() || folder.find('/') == std::string::npos)
            return state;
    }
    std::vector<std::string> macros = {"binary -diff -merge -text"};
    const auto applyFile = [&](const std::string& attributes, const std::string& base) {
        std::string text;
        if (!ReadWholeFile(attributes, text).ok())
            return;
        // Cuts the base and its slash: /w/a/src/x.txt with base /w/a gives src/x.txt. Base must be
        // one of the collected folders, or the cut falls in the wrong place.
        ApplyAttributeLines(text, attributes, std::string_view(file).substr(base.size() + 1), macros, state);
    };
    // Collected from the file upwards, so walked in reverse to let the deepest folder have the
    // last word.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
        applyFile(*folder + "/.gitattributes", *folder);
    applyFile(folders.back() + "/.git/info/attributes", folders.back());
    return state;
}
