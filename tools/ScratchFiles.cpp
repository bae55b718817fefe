#include "ScratchFiles.h"

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <random>
#include <utility>
#include <vector>

namespace {

// A few letters and digits that make a name unlikely to be taken already.
constexpr std::size_t RandomSuffixLength = 6;

std::string RandomSuffix()
{
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof Letters - 2);
    std::string suffix(RandomSuffixLength, ' ');
    for (char& c : suffix)
        c = Letters[pick(random)];
    return suffix;
}

// The part of every name of the save's own for Entry: the start of Entry,
// for people to see whose it is, and a digest of the whole of it, so that
// names that start alike never share one. It stays well within the usual
// 255 bytes of a name, cut between two characters of UTF-8 (Windows names
// are UTF-16).
std::string OwnNameBase(const std::string& entry)
{
    std::size_t keep = std::min<std::size_t>(entry.size(), 120);
    while (keep < entry.size() && keep > 0 && (static_cast<unsigned char>(entry[keep]) & 0xC0) == 0x80)
        --keep;
    // FNV-1a, 64 bits.
    std::uint64_t digest = 0xcbf29ce484222325ULL;
    for (const char c : entry) {
        digest ^= static_cast<unsigned char>(c);
        digest *= 0x100000001b3ULL;
    }
    static const char Hex[] = "0123456789abcdef";
    std::string digits(16, '0');
    for (std::size_t at = digits.size(); at-- > 0; digest >>= 4)
        digits[at] = Hex[digest & 0xF];
    return "." + entry.substr(0, keep) + "." + digits + ".tessel-";
}


} // namespace

Scratch::Scratch(const Handle& folder, std::string entry, Handle file)
    : folder_(&folder), entry_(std::move(entry)), file_(std::move(file))
{
}

Scratch::Scratch(Scratch&& other) noexcept
    : folder_(other.folder_), entry_(std::move(other.entry_)), file_(std::move(other.file_))
{
    other.entry_.clear();
}

Scratch::~Scratch()
{
    if (!entry_.empty())
        RemoveEntry(*folder_, entry_);
}

std::optional<Scratch> NewScratch(const Handle& folder, const std::string& entry, int& error,
                                  const ScratchMaker& make)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ScratchPrefix(entry) + RandomSuffix();
        Handle file;
        error = make(name, file);
        if (error == 0)
            return Scratch(folder, std::move(name), std::move(file));
        if (error != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Scratch> NewFile(const Handle& folder, const std::string& entry, unsigned permissions, int& error)
{
    return NewScratch(folder, entry, error, [&](const std::string& name, Handle& file) {
        return CreateEntry(folder, name, permissions, file);
    });
}

std::optional<Scratch> SecondName(const Handle& folder, const std::string& entry, int& error)
{
    return NewScratch(folder, entry, error,
                      [&](const std::string& name, Handle&) { return LinkEntry(folder, entry, name); });
}

std::string ScratchPrefix(const std::string& entry)
{
    return OwnNameBase(entry) + "save-";
}

std::string RewriteMarkerName(const std::string& entry)
{
    return OwnNameBase(entry) + "rewriting";
}

std::string JournalName(const std::string& entry)
{
    return OwnNameBase(entry) + "journal";
}

// Only a save of the same file makes these, and it holds the lock this save
// holds now: any found were left by a save that was interrupted.
std::vector<std::string> LeftoversOf(const Handle& folder, const std::string& entry)
{
    std::vector<std::string> names;
    std::vector<std::string> left;
    if (NamesIn(folder, names) != 0)
        return left;
    const std::string prefix = ScratchPrefix(entry);
    for (const std::string& name : names) {
        EntryInfo info;
        if (name.size() == prefix.size() + RandomSuffixLength && name.compare(0, prefix.size(), prefix) == 0
            && EntryInfoAt(folder, name, info) == 0 && info.kind == EntryInfo::Kind::RegularFile)
            left.push_back(name);
    }
    std::sort(left.begin(), left.end());
    return left;
}
