// The Windows side of FileChunks.h.
#include "FileChunks.h"

#include "SaveJournal.h"
#include "WindowsCalls.h"

#include <vector>

ReadStatus ReadFileInChunks(const std::string& fileName, const std::function<bool(std::string_view)>& take,
                            std::size_t chunkSize)
{
    // A save of several files cut short is settled before one of them is read.
    FinishInterruptedSaveOf(fileName);
    WinHandle file;
    FileFacts facts;
    ReadStatus status = OpenToRead(fileName, file, facts);
    std::vector<char> buffer(status.ok() ? chunkSize : 0);
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(chunkSize, std::size_t(1) << 30));
    while (status.ok()) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer.data(), want, &got, nullptr)) {
            status = {ReadFailure::SystemError, LastErrno()};
            break;
        }
        if (got == 0 || !take(std::string_view(buffer.data(), got)))
            break;
    }
    return status;
}
