// Reading the words of a command over files and folders: paths and options
// in any order, "--" ending the options, each wrong word named in one line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class CommandLine {
public:
    CommandLine(const std::vector<std::string>& args, std::string& problem) : args_(args), problem_(problem) {}
    virtual ~CommandLine() = default;

protected:
    // Every word after the command: a path, or an option for TakeOption
    // (which moves I past a value it takes). False at the first wrong one.
    bool ReadWords(std::vector<std::string>& paths);
    // Takes Args[I] and moves I past any value; false when it is wrong.
    virtual bool TakeOption(std::size_t& i) = 0;

    bool Fail(std::string problem);
    // The value after option Args[I], given once.
    bool TakeValue(std::size_t& i, std::optional<std::string>& value);
    // The value after option Args[I], added to Values.
    bool TakeRepeated(std::size_t& i, std::vector<std::string>& values);
    // A preview mode (--dry-run or --diff): Mode is Plain until one is
    // taken, and the two do not go together.
    template <class Mode> bool TakePreview(Mode& mode, Mode plain, Mode wanted)
    {
        if (mode != plain && mode != wanted)
            return Fail("--dry-run and --diff do not go together");
        mode = wanted;
        return true;
    }

    const std::vector<std::string>& args_;
    std::string& problem_;
};
