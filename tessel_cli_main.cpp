// tessel-cli: the form-file model from a shell.
#include "CliCommands.h"
#include "FileDiskTools.h"

#include <iostream>

#ifdef _WIN32

#include "WindowsCalls.h"

#include <shellapi.h>

#include <algorithm>
#include <streambuf>
#include <string_view>

namespace {

// The words after the program name as Windows has them, in UTF-16 whatever
// the code page, carried on as UTF-8.
std::vector<std::string> Arguments()
{
    std::vector<std::string> args;
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!words)
        return args;
    for (int i = 1; i < count; ++i)
        args.push_back(Utf8FromWide(words[i]));
    ::LocalFree(words);
    return args;
}

// Standard output or error, written with the system's calls rather than
// the C library's, so that no byte is changed on the way (no CR before LF):
// a pipe or a file receives the program's bytes as they are. A console is
// given UTF-16, line by line, so that UTF-8 shows as what it says whatever
// the console's code page; a line that is not UTF-8 (a form's own bytes in a
// code page) goes to the console as bytes, for its code page to show.
class StandardOutput : public std::streambuf {
public:
    explicit StandardOutput(DWORD which) : handle_(::GetStdHandle(which))
    {
        console_ = handle_ && handle_ != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle_, &consoleMode_);
        // The progress line of long commands erases itself with an escape
        // sequence, which a console reads when asked to.
        if (console_)
            ::SetConsoleMode(handle_, consoleMode_ | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
    ~StandardOutput() override
    {
        Send(true);
        if (console_)
            ::SetConsoleMode(handle_, consoleMode_);
    }
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            pending_ += traits_type::to_char_type(c);
        if (pending_.size() >= BufferSize && !Send(false))
            return traits_type::eof();
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        pending_.append(s, static_cast<std::size_t>(n));
        if (pending_.size() >= BufferSize && !Send(false))
            return 0;
        return n;
    }

    int sync() override { return Send(true) ? 0 : -1; }

private:
    static constexpr std::size_t BufferSize = 1 << 16;

    // Writes what is pending; unless All, a line not yet ended waits for
    // its end on a console (its characters may be cut in two).
    bool Send(bool all)
    {
        if (pending_.empty() || !handle_ || handle_ == INVALID_HANDLE_VALUE) {
            pending_.clear();
            return true;
        }
        std::size_t end = pending_.size();
        if (console_ && !all) {
            const std::size_t lastBreak = pending_.rfind('\n');
            if (lastBreak == std::string::npos)
                return true;
            end = lastBreak + 1;
        }
        bool ok = true;
        std::string_view text(pending_.data(), end);
        while (ok && !text.empty()) {
            const std::size_t lineEnd = console_ ? text.find('\n') : std::string_view::npos;
            const std::string_view piece = text.substr(0, lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
            ok = console_ && IsUtf8(piece) ? WriteConsoleText(piece) : WriteBytes(piece);
            text.remove_prefix(piece.size());
        }
        pending_.erase(0, end);
        return ok;
    }

    static bool IsUtf8(std::string_view text)
    {
        return text.empty()
               || ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0)
                      > 0;
    }

    bool WriteConsoleText(std::string_view text)
    {
        const std::wstring wide = WideFromUtf8(text);
        std::size_t done = 0;
        while (done < wide.size()) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
            if (!::WriteConsoleW(handle_, wide.data() + done, chunk, &written, nullptr) || written == 0)
                return false;
            done += written;
        }
        return true;
    }

    bool WriteBytes(std::string_view bytes)
    {
        while (!bytes.empty()) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), std::size_t(1) << 30));
            if (!::WriteFile(handle_, bytes.data(), chunk, &written, nullptr) || written == 0)
                return false;
            bytes.remove_prefix(written);
        }
        return true;
    }

    HANDLE handle_;
    bool console_ = false;
    DWORD consoleMode_ = 0;
    std::string pending_;
};

} // namespace

int main()
{
    StandardOutput out(STD_OUTPUT_HANDLE);
    StandardOutput err(STD_ERROR_HANDLE);
    std::streambuf* const oldOut = std::cout.rdbuf(&out);
    std::streambuf* const oldErr = std::cerr.rdbuf(&err);
    const int status = RunCli(Arguments(), std::cout, std::cerr);
    std::cout.flush();
    std::cerr.flush();
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    return status;
}

#else

int main(int argc, char* argv[])
{
    RaiseOpenFileLimit();
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunCli(args, std::cout, std::cerr);
}

#endif
