#include "FormFile.h"

#include "FileChunks.h"
#include "OutlineBuilder.h"
#include "SafeSave.h"
#include "StrTools.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

LoadFailure FromReadFailure(ReadFailure failure)
{
    switch (failure) {
    case ReadFailure::None: return LoadFailure::None;
    case ReadFailure::Missing: return LoadFailure::MissingOrBlank;
    case ReadFailure::Folder: return LoadFailure::Folder;
    case ReadFailure::NotRegularFile: return LoadFailure::NotRegularFile;
    case ReadFailure::SystemError: return LoadFailure::Unreadable;
    case ReadFailure::TooLarge: return LoadFailure::TooLarge;
    }
    return LoadFailure::Unreadable;
}

// Cuts the pieces of a file into lines for an outline builder. Whole lines
// inside a piece go to the builder as they stand; only a line cut by the end
// of a piece is copied, to be completed by the next one.
class PieceLines {
public:
    explicit PieceLines(OutlineBuilder& builder) : builder_(builder) {}

    void Take(std::string_view piece)
    {
        if (afterCr_ && !piece.empty() && piece[0] == '\n')
            piece.remove_prefix(1);  // the LF of a CR LF cut in two
        const std::string_view rest = ForEachEndedLine(piece, afterCr_, [this](std::string_view line) {
            if (open_.empty()) {
                builder_.AddLine(line);
            } else {
                open_.append(line);
                builder_.AddLine(open_);
                open_.clear();
            }
        });
        open_.append(rest);  // the line goes on in the next piece
    }

    void Finish()
    {
        if (!open_.empty())
            builder_.AddLine(open_);
        open_.clear();
    }

private:
    OutlineBuilder& builder_;
    std::string open_;
    bool afterCr_ = false;
};

bool HasText(std::string_view piece)
{
    return !Trim(piece).empty();
}

// Bytes, a binary form, become its text; Binary (when given) keeps them.
LoadStatus BinaryFormToText(std::string& bytes, std::optional<BinaryOrigin>* binary)
{
    LoadStatus status;
    try {
        BinaryFormText form;
        status.binary = BinaryToText(bytes, form);
        if (!status.binary.ok()) {
            status.failure = LoadFailure::BinaryForm;
            return status;
        }
        if (binary)
            *binary = BinaryOrigin{std::move(bytes), std::move(form.wrapping)};
        bytes = std::move(form.text);
    } catch (const std::bad_alloc&) {
        status.failure = LoadFailure::TooLarge;
    }
    return status;
}

// The outline of a binary form file, from its text form.
LoadStatus OutlineBinaryFormFile(const std::string& fileName, PieceLines& lines)
{
    std::string text;
    const LoadStatus status = ReadFormFile(fileName, text);
    if (status.ok())
        lines.Take(text);
    return status;
}

// A file a save may have left torn is not taken for a form until the user
// has seen to it.
bool Interrupted(const std::string& fileName, LoadStatus& status)
{
    std::optional<InterruptedRewrite> torn = InterruptedRewriteOf(fileName);
    if (!torn)
        return false;
    status.failure = LoadFailure::InterruptedRewrite;
    status.interrupted = std::move(*torn);
    return true;
}

// A file whose first bytes are no form's is not read on: a disk image or a
// sparse file of gigabytes named like a form holds none.
bool FirstBytesHoldNoForm(const std::string& fileName)
{
    constexpr std::size_t HeadSize = 4096;
    std::string head;
    ReadFileInChunks(fileName, [&](std::string_view piece) {
        head.append(piece.substr(0, HeadSize - head.size()));
        return head.size() < HeadSize;
    }, HeadSize);
    // Zero bytes count as blank to KindOfContent, not to StartsAsNoForm.
    const LoadFailure kind = KindOfContent(head);
    return !LooksLikeBinaryForm(head) && (kind == LoadFailure::None || kind == LoadFailure::MissingOrBlank)
           && StartsAsNoForm(head);
}

} // namespace

LoadStatus OutlineFormFile(const std::string& fileName, Outline& outline, std::size_t& lineCount,
                           std::size_t pieceSize)
{
    LoadStatus status;
    if (Interrupted(fileName, status)) {
        outline.Clear();
        lineCount = 0;
        return status;
    }
    OutlineBuilder builder(outline);
    PieceLines lines(builder);
    bool hasText = false;
    // The first bytes say what the file is; they may come in more than one piece.
    constexpr std::size_t HeadSize = 4;
    std::string head;
    bool headRead = false;
    bool binaryForm = false;
    const auto takeText = [&](std::string_view text) {
        hasText = hasText || HasText(text);
        lines.Take(text);
    };
    const auto takeHead = [&] {
        headRead = true;
        if (LooksLikeBinaryForm(head)) {
            binaryForm = true;
            return false;  // read whole below
        }
        status.failure = KindOfContent(head);
        if (status.failure == LoadFailure::MissingOrBlank)
            status.failure = LoadFailure::None;  // the whole file tells
        if (status.ok() && StartsAsNoForm(head))
            status.failure = LoadFailure::NoForm;
        if (status.ok())
            takeText(SkipByteOrderMark(head));
        return status.ok();
    };
    const ReadStatus read = ReadFileInChunks(fileName, [&](std::string_view piece) {
        if (!headRead) {
            const std::size_t taken = std::min(piece.size(), HeadSize - head.size());
            head.append(piece.substr(0, taken));
            piece.remove_prefix(taken);
            if (head.size() < HeadSize)
                return true;
            if (!takeHead())
                return false;
        }
        takeText(piece);
        return true;
    }, pieceSize);
    if (read.ok() && !headRead)
        takeHead();
    if (read.ok() && binaryForm) {
        status = OutlineBinaryFormFile(fileName, lines);
        hasText = status.ok();
    }
    lines.Finish();
    lineCount = builder.Finish();
    if (status.ok())
        CheckLayout(builder.Layout(), status);
    if (!read.ok()) {
        status = LoadStatus();
        status.failure = FromReadFailure(read.failure);
        status.systemError = read.systemError;
    }
    else if (status.ok() && !hasText)
        status.failure = LoadFailure::MissingOrBlank;
    if (!status.ok()) {
        outline.Clear();
        lineCount = 0;
    }
    return status;
}

void CheckLayout(const LayoutProblem& layout, LoadStatus& status)
{
    if (!layout)
        return;
    status.failure = LoadFailure::Layout;
    status.layout = layout;
}

bool StartsAsNoForm(std::string_view head)
{
    head = SkipByteOrderMark(head);
    std::size_t p = 0;
    while (p < head.size() && (head[p] == ' ' || head[p] == '\t' || head[p] == '\r' || head[p] == '\n'))
        ++p;
    const std::string_view start = head.substr(p);
    if (start.empty())
        return false;  // blanks so far: the rest tells
    for (std::string_view keyword : {"object", "inherited", "inline"}) {
        const std::size_t n = std::min(start.size(), keyword.size());
        if (SameIgnoringCase(start.substr(0, n), keyword.substr(0, n)))
            return false;
    }
    return true;
}

LoadFailure KindOfContent(std::string_view text)
{
    using namespace std::string_view_literals;
    // A form starts with ASCII (blanks, a keyword): without a byte-order
    // mark, UTF-16 and UTF-32 show as 0 bytes in fixed places around it.
    // Z marks a 0 byte, X any other.
    const auto shape = [&text](std::string_view pattern) {
        if (text.size() < pattern.size())
            return false;
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            if ((text[i] == '\0') != (pattern[i] == 'Z'))
                return false;
        }
        return true;
    };
    if (StartsWith(text, "\xFF\xFE\0\0"sv) || StartsWith(text, "\0\0\xFE\xFF"sv) || shape("XZZZ") || shape("ZZZX"))
        return LoadFailure::Utf32Text;
    if (StartsWith(text, "\xFF\xFE"sv) || StartsWith(text, "\xFE\xFF"sv) || shape("XZXZ") || shape("ZXZX"))
        return LoadFailure::Utf16Text;
    if (Trim(SkipByteOrderMark(text)).empty())
        return LoadFailure::MissingOrBlank;
    return LoadFailure::None;
}

LoadStatus ReadFormFile(const std::string& fileName, std::string& text, FileStamp* stamp,
                        std::optional<BinaryOrigin>* binary)
{
    if (binary)
        binary->reset();
    text = std::string();
    LoadStatus interrupted;
    if (Interrupted(fileName, interrupted))
        return interrupted;
    if (FirstBytesHoldNoForm(fileName)) {
        interrupted.failure = LoadFailure::NoForm;
        return interrupted;
    }
    const ReadStatus read = ReadWholeFile(fileName, text, stamp);
    LoadStatus status;
    status.failure = FromReadFailure(read.failure);
    status.systemError = read.systemError;
    if (status.ok() && LooksLikeBinaryForm(text))
        status = BinaryFormToText(text, binary);
    else if (status.ok())
        status.failure = KindOfContent(text);
    if (!status.ok())
        text = std::string();
    return status;
}

