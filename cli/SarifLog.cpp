/*
 * Builds the log by appending JSON fragments to a single string. SarifLog works out the current
 * folder's URI once as the root; each finding's path then goes through FileUri, and
 * ArtifactLocation cuts the root off when the path lies below it. Both sides come from FileUri, so
 * the prefix test compares text of the same form. Messages, descriptions, paths and the version
 * pass through JsonString first, while rule ids are appended as they are.
 */
#include "SarifLog.h"

#include "CheckMessages.h"
#include "FolderWalk.h"
#include "StrTools.h"

#include <algorithm>

namespace {

// Works on the text of the path: a ".." part stays in it. With /home/a as the current folder,
// "./x/./b.dfm" becomes "/home/a/x/b.dfm" and "." becomes "/home/a/".
std::string AbsolutePath(const std::string& path)
{
    std::string absolute = path;
#ifdef _WIN32
    std::replace(absolute.begin(), absolute.end(), '\\', '/');
    const bool rooted = (absolute.size() > 2 && absolute[1] == ':') || absolute.substr(0, 2) == "//";
#else
    const bool rooted = !absolute.empty() && absolute[0] == '/';
#endif
    if (!rooted) {
        std::string here = ResolvedPath(".");
#ifdef _WIN32
        std::replace(here.begin(), here.end(), '\\', '/');
#endif
        while (absolute.substr(0, 2) == "./")
            absolute.erase(0, 2);
        absolute = here + (here.empty() || here.back() == '/' ? "" : "/") + absolute;
    }
    // Takes out "/." and leaves the slash after it, so a run such as "a/././b" shrinks step by
    // step to "a/b".
    for (std::size_t at; (at = absolute.find("/./")) != std::string::npos;)
        absolute.erase(at, 2);
    // The search starts at 1 to spare a leading "//", which begins a network path on Windows.
    for (std::size_t at; (at = absolute.find("//", 1)) != std::string::npos;)
        absolute.erase(at, 1);
    // Removes the dot alone, so a folder given as "." ends in a slash.
    if (absolute.size() > 2 && absolute.compare(absolute.size() - 2, 2, "/.") == 0)
        absolute.pop_back();
    return absolute;
}

} // namespace

std::string JsonString(std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out.append(1, '\\').append(1, static_cast<char>(c));
        } else if (c < 0x20) {
            out.append("\\u00").append(1, hex[c >> 4]).append(1, hex[c & 15]);
        } else if (c >= 0x80) {
            const std::size_t n = Utf8SequenceLength(text, i);
            // An invalid byte is replaced alone and the scan resumes at the very next one, so
            // valid text after it is kept.
            if (n == 0) {
                out.append("\\ufffd");
                ++i;
                continue;
            }
            out.append(text.substr(i, n));
            i += n;
            continue;
        } else {
            out.append(1, static_cast<char>(c));
        }
        ++i;
    }
    return out;
}

// Encodes bytes, not characters: a space becomes %20, and a two-byte UTF-8 letter becomes two
// escapes. The colon stays plain too, as in "C:/".
std::string FileUri(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    const std::string absolute = AbsolutePath(path);
    std::string uri = absolute[0] == '/' ? "file://" : "file:///";
    for (const char ch : absolute) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
                           || c == '.' || c == '_' || c == '~' || c == '/' || c == ':';
        if (plain)
            uri.append(1, ch);
        else
            uri.append(1, '%').append(1, hex[c >> 4]).append(1, hex[c & 15]);
    }
    return uri;
}

namespace {

// A file's location: below the folder the check ran in, relative to
// %SRCROOT% (that folder), as code-scanning services match results to the
// files of a repository; elsewhere its whole file URI.
std::string ArtifactLocation(const std::string& file, const std::string& root)
{
    const std::string uri = FileUri(file);
    // The root ends in a slash, so /home/ab is not taken to be below /home/a. The size test keeps
    // the root itself from becoming an empty relative URI.
    if (uri.size() > root.size() && uri.compare(0, root.size(), root) == 0)
        return "{\"uri\": \"" + JsonString(uri.substr(root.size())) + "\", \"uriBaseId\": \"%SRCROOT%\"}";
    return "{\"uri\": \"" + JsonString(uri) + "\"}";
}

} // namespace

std::string SarifLog(const std::vector<CheckFinding>& findings, std::string_view toolVersion)
{
    std::string root = FileUri(".");
    if (root.back() != '/')
        root += '/';
    std::string log = "{\n  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n  \"version\": \"2.1.0\",\n"
                      "  \"runs\": [\n    {\n      \"tool\": {\n        \"driver\": {\n"
                      "          \"name\": \"tessel-cli\",\n          \"version\": \"";
    log.append(JsonString(toolVersion)).append("\",\n          \"rules\": [");
    // Rules are listed in the numeric order of FindingKind because each result's ruleIndex is that
    // same number. Sorting or skipping rules here would make results point at the wrong ones.
    for (std::size_t k = 0; k < FindingKindCount; ++k) {
        const auto kind = static_cast<FindingKind>(k);
        log.append(k == 0 ? "\n" : ",\n").append("            {\"id\": \"").append(FindingRuleId(kind));
        log.append("\", \"shortDescription\": {\"text\": \"").append(JsonString(FindingRuleDescription(kind)));
        log.append("\"}, \"defaultConfiguration\": {\"level\": \"");
        log.append(LevelOf(kind) == FindingLevel::Error ? "error" : "warning").append("\"}}");
    }
    log.append("\n          ]\n        }\n      },\n      \"originalUriBaseIds\": {\"%SRCROOT%\": {\"uri\": \"");
    log.append(JsonString(root)).append("\"}},\n      \"results\": [");
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const CheckFinding& f = findings[i];
        log.append(i == 0 ? "\n" : ",\n").append("        {\"ruleId\": \"").append(FindingRuleId(f.kind));
        log.append("\", \"ruleIndex\": ").append(std::to_string(static_cast<int>(f.kind)));
        log.append(", \"level\": \"").append(LevelOf(f.kind) == FindingLevel::Error ? "error" : "warning");
        log.append("\", \"message\": {\"text\": \"").append(JsonString(FindingText(f, f.file)));
        log.append("\"}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": ");
        log.append(ArtifactLocation(f.file, root)).append(", \"region\": {\"startLine\": ");
        log.append(std::to_string(std::max<std::size_t>(f.line, 1))).append("}}}]}");
    }
    log.append(findings.empty() ? "]\n" : "\n      ]\n").append("    }\n  ]\n}\n");
    return log;
}
