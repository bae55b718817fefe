// Reading a binary form and writing its text form, in one pass over the bytes.
#include "BinaryForm.h"

#include "BinaryFormat.h"
#include "FloatBytes.h"
#include "FormNumberText.h"
#include "FormStringText.h"
#include "StrTools.h"


namespace {

// A damaged byte anywhere ends the whole reading, from however deep inside
// the nesting: it travels up as an exception and becomes the status at the
// top, in BinaryToText.
struct Damage {
    BinaryFormFailure failure;
    // For Truncated this is the size of the file; other failures give the place of the piece that
    // was refused.
    std::size_t offset;
};

// The bytes of the file, read from the front, every read checked against
// their end.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    std::size_t Offset() const { return offset_; }
    bool AtEnd() const { return offset_ == bytes_.size(); }

    // Throws at the end of the bytes, so the loops that run until a zero byte end in Truncated
    // when that byte is absent.
    std::uint8_t Peek() const
    {
        Need(1);
        return static_cast<std::uint8_t>(bytes_[offset_]);
    }
    std::uint8_t Byte()
    {
        const std::uint8_t byte = Peek();
        ++offset_;
        return byte;
    }
    std::string_view Bytes(std::size_t count)
    {
        Need(count);
        const std::string_view taken = bytes_.substr(offset_, count);
        offset_ += count;
        return taken;
    }
    std::uint64_t Unsigned(std::size_t size)
    {
        return ReadLittleEndian(Bytes(size));
    }
    std::int64_t Signed(std::size_t size)
    {
        // The sign bit is copied into all higher bits: the single byte FE reads as 254 and becomes
        // -2. Eight bytes need no extension, and shifting by 64 would be undefined.
        const std::uint64_t value = Unsigned(size);
        const unsigned bits = static_cast<unsigned>(size * 8);
        if (bits < 64 && (value >> (bits - 1)) != 0)
            return static_cast<std::int64_t>(value | (~std::uint64_t(0) << bits));
        return static_cast<std::int64_t>(value);
    }
    // The length is a single byte, so at most 255 bytes follow.
    std::string_view ShortString() { return Bytes(Byte()); }
    // A 4-byte length, then that many units of UnitSize bytes.
    std::string_view LongString(std::size_t unitSize)
    {
        const std::size_t at = offset_;
        const std::uint64_t length = Unsigned(4);
        // Dividing the bytes left avoids an overflow in length * unitSize: with 10 bytes left and
        // units of 2, at most 5 pass. The failure points at the length, not at the end of the
        // file.
        if (length > (bytes_.size() - offset_) / unitSize)
            throw Damage{BinaryFormFailure::LengthPastEnd, at};
        return Bytes(static_cast<std::size_t>(length) * unitSize);
    }

private:
    void Need(std::size_t count) const
    {
        // The subtraction cannot wrap, as offset_ moves only after this check and so stays within
        // the size.
        if (bytes_.size() - offset_ < count)
            throw Damage{BinaryFormFailure::Truncated, bytes_.size()};
    }

    std::string_view bytes_;
    std::size_t offset_ = 0;
};

// The types allowed for a child position or an item index. Int64 is not among them, though it is
// valid as a property value.
bool IsIntegerType(std::uint8_t type)
{
    return type == std::uint8_t(ValueType::Int8) || type == std::uint8_t(ValueType::Int16)
           || type == std::uint8_t(ValueType::Int32);
}

// True for an empty text as well, so empty strings take the plain byte path.
bool AllBelow128(const CodePoints& text)
{
    for (const std::uint32_t c : text) {
        if (c >= 128)
            return false;
    }
    return true;
}

// Counts any surrogate value as lone, so it suits only text whose pairs have already been joined.
bool HasLoneSurrogate(const CodePoints& text)
{
    for (const std::uint32_t c : text) {
        if (IsSurrogate(c))
            return true;
    }
    return false;
}

// Turns the bytes into text by recursive descent: each method consumes its part of the input and
// appends to out_ at once, so the order of reads is the order of the format. The level passed down
// sets the indentation and also limits the nesting. Places of objects and the first restated value
// go straight into the result, while the text is handed over only at the end of Form.
class TextWriter {
public:
    explicit TextWriter(std::string_view bytes, BinaryFormText& result) : in_(bytes), result_(result) {}

    void Form()
    {
        const std::size_t at = in_.Offset();
        if (in_.Bytes(Signature.size()) != Signature)
            throw Damage{BinaryFormFailure::NoSignature, at};
        // Reads the root object with everything nested in it; bytes left over after it are refused
        // below.
        Object(0);
        out_ += "\r\n";
        if (!in_.AtEnd())
            throw Damage{BinaryFormFailure::TrailingBytes, in_.Offset()};
        result_.text = std::move(out_);
    }

    // Set once the root object's class has been read, so it is meant to be asked for after Form.
    const std::string& RootClass() const { return rootClass_; }

    // Lends out the writer's own reader, so that what is read through it, such as the resource
    // header, is already behind when Form starts.
    ByteReader& In() { return in_; }

private:
    void NewLine(int level)
    {
        // The first line needs no break before it, which keeps line_ at 1 there. Breaks within the
        // form must be written through here, or the line numbers recorded for objects go wrong.
        if (!out_.empty()) {
            out_ += "\r\n";
            ++line_;
        }
        out_.append(static_cast<std::size_t>(2 * level), ' ');
    }

    void Deeper(int level, std::size_t at) const
    {
        // Level 64 is still accepted and 65 is not. Callers check before they recurse, so the
        // file's content cannot drive the recursion deeper.
        if (level > MaxLevel)
            throw Damage{BinaryFormFailure::TooDeep, at};
    }

    // A value the text writes back in other bytes than these.
    void Restated(std::size_t at)
    {
        // Only the first such place is kept; npos means there has been none so far.
        if (result_.firstRestated == std::string::npos)
            result_.firstRestated = at;
    }

    std::string_view Name(bool mayBeEmpty)
    {
        const std::size_t at = in_.Offset();
        const std::string_view name = in_.ShortString();
        // An empty name passes only where the caller allows it, which is for an object's own name
        // and not for its class or a property. The failure points at the length byte.
        if (!(mayBeEmpty && name.empty()) && !IsDottedIdentifier(name))
            throw Damage{BinaryFormFailure::BadName, at};
        return name;
    }

    std::string_view PropertyName()
    {
        const std::size_t at = in_.Offset();
        const std::string_view name = Name(false);
        if (IsBlockWord(name))
            throw Damage{BinaryFormFailure::BadName, at};
        return name;
    }

    // An object is an optional flags byte, an optional child position, the class, the name, the
    // properties up to a zero byte and then the child objects up to another. It calls itself for
    // each child.
    void Object(int level)
    {
        const std::size_t at = in_.Offset();
        Deeper(level, at);
        std::uint8_t flags = 0;
        if ((in_.Peek() & 0xF0) == FlagsPrefix) {
            // The low half holds the flags: F3 gives 3, inherited with a child position. F8
            // carries an unknown flag and is refused.
            flags = in_.Byte() & 0x0F;
            if ((flags & ~KnownFlags) != 0)
                throw Damage{BinaryFormFailure::Unexpected, at};
            // The text can say only one of inherited and inline, and no
            // prefix that holds no flag.
            if (((flags & FlagInherited) && (flags & FlagInline)) || flags == 0)
                Restated(at);
        }
        // The position comes before the class in the bytes but after it in the text, so it is held
        // back until the class is written.
        std::string position;
        if (flags & FlagChildPosition)
            position = " [" + std::to_string(IntegerValue()) + "]";
        const std::size_t typeAt = in_.Offset();
        const std::string_view type = Name(false);
        if (type.size() > MaxClassName)
            throw Damage{BinaryFormFailure::BadName, typeAt};
        const std::string_view name = Name(true);
        // Only the root's class is kept; children would overwrite it.
        if (level == 0)
            rootClass_ = type;
        // Must come before headerLine is taken, since it moves line_ to the object's own line.
        NewLine(level);
        BinaryObjectPlace place;
        place.begin = at;
        place.headerLine = line_;
        // With both flags set, inherited wins; that case was marked as restated above.
        out_ += (flags & FlagInherited) ? "inherited " : (flags & FlagInline) ? "inline " : "object ";
        if (!name.empty())
            out_.append(name).append(": ");
        out_.append(type).append(position);
        while (in_.Peek() != 0)
            Property(level + 1);
        in_.Byte();
        // The place covers the flags byte, the header and the properties with their closing zero,
        // but not the children.
        place.end = in_.Offset();
        place.lastLine = line_;
        // Added before the children are read, so a parent precedes its children in the list.
        result_.objects.push_back(place);
        while (in_.Peek() != 0)
            Object(level + 1);
        in_.Byte();
        NewLine(level);
        out_ += "end";
    }

    void Property(int level)
    {
        const std::string_view name = PropertyName();
        NewLine(level);
        out_.append(name).append(" = ");
        Value(level);
    }

    // A whole integer with its type byte, where only an integer may stand.
    std::int64_t IntegerValue()
    {
        const std::size_t at = in_.Offset();
        const std::uint8_t type = in_.Byte();
        if (!IsIntegerType(type))
            throw Damage{BinaryFormFailure::Unexpected, at};
        return Integer(static_cast<ValueType>(type), at);
    }

    std::int64_t Integer(ValueType type, std::size_t at)
    {
        const std::int64_t value = in_.Signed(IntegerSize(type));
        // The text's integer goes back in the smallest type that holds it.
        if (SmallestIntegerType(value) != type)
            Restated(at);
        return value;
    }

    // The value whose type byte is next; Level is that of the line it starts on.
    void Value(int level)
    {
        const std::size_t at = in_.Offset();
        const std::uint8_t typeByte = in_.Byte();
        // Checked before the cast, so the switch sees only values the enumeration names.
        if (typeByte > LastValueType)
            throw Damage{BinaryFormFailure::UnknownValueType, at};
        const auto type = static_cast<ValueType>(typeByte);
        switch (type) {
        case ValueType::Null:
            // Lists stop at a zero byte before calling this, so it turns up here only in place of
            // a property's value.
            throw Damage{BinaryFormFailure::Unexpected, at};
        case ValueType::List: return List(level, at);
        case ValueType::Int8:
        case ValueType::Int16:
        case ValueType::Int32:
        case ValueType::Int64: out_ += std::to_string(Integer(type, at)); return;
        case ValueType::Extended: out_ += ExtendedText(Float(ReadExtended, ExtendedSize)); return;
        case ValueType::Double:
            Restated(at);  // the text has no mark for a double: it goes back as extended
            out_ += ExtendedText(Float(ReadDouble, DoubleSize));
            return;
        case ValueType::Single: out_ += SingleText(Float(ReadSingle, SingleSize)); return;
        case ValueType::Date: out_ += DateText(Float(ReadDouble, DoubleSize)); return;
        // Currency is stored as an 8-byte integer, so it goes past Float and its check.
        case ValueType::Currency: out_ += CurrencyText(in_.Signed(8)); return;
        case ValueType::String: return BytesString(in_.ShortString(), level);
        case ValueType::LString: {
            const std::string_view bytes = in_.LongString(1);
            // Up to 255 bytes fit a short string and go back as one; from 256 on, the long type is
            // needed anyway.
            if (bytes.size() <= MaxShortString)
                Restated(at);
            return BytesString(bytes, level);
        }
        case ValueType::Utf8String: return Utf8String(in_.LongString(1), level, at);
        case ValueType::WString: return Utf16String(in_.LongString(2), level, at);
        case ValueType::Ident: return Identifier(at);
        case ValueType::False: out_ += "False"; return;
        case ValueType::True: out_ += "True"; return;
        case ValueType::Nil: out_ += "nil"; return;
        case ValueType::Binary: return Binary(in_.LongString(1), level);
        case ValueType::Set: return Set();
        case ValueType::Collection: return Collection(level, at);
        }
        // Every type up to LastValueType returns or throws above. A type added to the enumeration
        // without a case of its own would end here.
        throw Damage{BinaryFormFailure::UnknownValueType, at};
    }

    // Read decodes the raw bytes and may refuse them by returning nothing. The failure then points
    // at the number itself, not at its type byte.
    template <class Read> FloatValue Float(Read read, std::size_t size)
    {
        const std::size_t at = in_.Offset();
        const std::optional<FloatValue> value = read(in_.Bytes(size));
        if (!value)
            throw Damage{BinaryFormFailure::BadFloat, at};
        return *value;
    }

    void Identifier(std::size_t at)
    {
        const std::string_view name = Name(false);
        // These three are read back as their own value types, so they are
        // written as those read.
        for (const std::string_view word : {"False", "True", "nil"}) {
            if (SameIgnoringCase(name, word)) {
                // Letter case is not kept: an identifier TRUE is written as True.
                Restated(at);
                out_.append(word);
                return;
            }
        }
        out_.append(name);
    }

    void Pieces(const std::vector<std::string>& pieces, int level)
    {
        // A single piece stays on the property's line. Several go on lines of their own, one level
        // deeper, with " +" after each but the last.
        if (pieces.size() == 1) {
            out_ += pieces[0];
            return;
        }
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            NewLine(level + 1);
            out_ += pieces[i];
            if (i + 1 < pieces.size())
                out_ += " +";
        }
    }

    void BytesString(std::string_view bytes, int level) { Pieces(BytesStringPieces(bytes), level); }

    // Only valid UTF-8 with at least one character from 128 up is written as characters; all else
    // is marked and written as bytes.
    void Utf8String(std::string_view bytes, int level, std::size_t at)
    {
        const std::optional<CodePoints> text = DecodeUtf8(bytes);
        // Not UTF-8, or plain ASCII: only its bytes can be written, and they
        // go back as a string of bytes.
        if (!text || AllBelow128(*text)) {
            Restated(at);
            return BytesString(bytes, level);
        }
        Pieces(CodePointStringPieces(*text), level);
    }

    void Utf16String(std::string_view bytes, int level, std::size_t at)
    {
        const CodePoints text = DecodeUtf16(bytes);
        // Characters go back as UTF-8 where UTF-8 can hold them all.
        if (!HasLoneSurrogate(text)) {
            Restated(at);
            if (AllBelow128(text)) {
                // Each code point is below 128 here, so narrowing it to a char loses nothing.
                std::string ascii(text.begin(), text.end());
                return BytesString(ascii, level);
            }
        }
        Pieces(CodePointStringPieces(text), level);
    }

    void Binary(std::string_view bytes, int level)
    {
        static const char Hex[] = "0123456789ABCDEF";
        out_ += "{";
        // 31 bytes stay on the property's line; 32 get a line of their own, and 40 take two lines,
        // of 32 and 8 bytes. No bytes at all give "{}".
        const bool ownLines = bytes.size() >= BinaryBytesPerLine;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (ownLines && i % BinaryBytesPerLine == 0)
                NewLine(level + 1);
            // Without the cast, bytes from 0x80 up could be negative and index outside Hex.
            const auto byte = static_cast<unsigned char>(bytes[i]);
            out_.push_back(Hex[byte >> 4]);
            out_.push_back(Hex[byte & 15]);
        }
        out_ += "}";
    }

    void Set()
    {
        out_ += "[";
        // A set has no count or type bytes for its members: short strings follow each other until
        // an empty one, which ends the set and is not written.
        for (bool first = true;; first = false) {
            const std::size_t at = in_.Offset();
            const std::string_view name = in_.ShortString();
            if (name.empty())
                break;
            if (!IsDottedIdentifier(name))
                throw Damage{BinaryFormFailure::BadName, at};
            if (!first)
                out_ += ", ";
            out_.append(name);
        }
        out_ += "]";
    }

    void List(int level, std::size_t at)
    {
        // The items stand one level deeper, and each may be a list or collection again, so the
        // depth is checked before any is read.
        Deeper(level + 1, at);
        out_ += "(";
        while (in_.Peek() != 0) {
            NewLine(level + 1);
            Value(level + 1);
        }
        in_.Byte();
        out_ += ")";
    }

    void Collection(int level, std::size_t at)
    {
        // Items stand one level deeper and their properties two, so the deeper of these is
        // checked: a collection at level 62 passes, one at 63 does not.
        Deeper(level + 2, at);
        out_ += "<";
        while (in_.Peek() != 0) {
            // Taken before the optional index, so a wrong opening byte is reported at the start of
            // its item.
            const std::size_t itemAt = in_.Offset();
            NewLine(level + 1);
            out_ += "item";
            // The index is optional. A List byte must open the item's properties either way, and a
            // zero byte ends them.
            if (IsIntegerType(in_.Peek()))
                out_ += " [" + std::to_string(IntegerValue()) + "]";
            if (in_.Byte() != std::uint8_t(ValueType::List))
                throw Damage{BinaryFormFailure::Unexpected, itemAt};
            while (in_.Peek() != 0)
                Property(level + 2);
            in_.Byte();
            NewLine(level + 1);
            out_ += "end";
        }
        in_.Byte();
        out_ += ">";
    }

    ByteReader in_;
    // Belongs to the caller and must outlive the writer.
    BinaryFormText& result_;
    // The text so far, moved into the result once the form has been read to its end.
    std::string out_;
    std::size_t line_ = 1;  // the line out_ ends on
    std::string rootClass_;
};

// Reads the resource header, if there is one, into Wrapping.
void ReadWrapping(ByteReader& in, std::size_t fileSize, BinaryWrapping& wrapping)
{
    wrapping = BinaryWrapping();
    // Without the leading FF the form starts at once. Nothing has been consumed by then, so Form
    // still finds the signature; an empty file already fails at this Peek.
    if (in.Peek() != static_cast<std::uint8_t>(ResourceStart[0])) {
        wrapping.resource = false;
        return;
    }
    for (const char expected : ResourceStart) {
        const std::size_t at = in.Offset();
        if (in.Byte() != static_cast<std::uint8_t>(expected))
            throw Damage{BinaryFormFailure::Unexpected, at};
    }
    // The name runs to a zero byte. If there is none, Byte throws at the end of the file.
    for (std::uint8_t c = in.Byte(); c != 0; c = in.Byte())
        wrapping.resourceName.push_back(static_cast<char>(c));
    wrapping.memoryFlags = static_cast<std::uint16_t>(in.Unsigned(2));
    const std::size_t sizeAt = in.Offset();
    const std::uint64_t size = in.Unsigned(ResourceSizeBytes);
    // The size must cover exactly what follows it: if the header ends at offset 20 in a file of
    // 120 bytes, it has to say 100.
    if (size != fileSize - in.Offset())
        throw Damage{BinaryFormFailure::SizeMismatch, sizeAt};
}

} // namespace

// Looks only at the first few bytes, so true does not mean the form can be read; BinaryToText
// finds that out. An empty input gives false.
bool LooksLikeBinaryForm(std::string_view bytes)
{
    // No text starts with the byte FF but UTF-16 with its byte-order mark
    // (FF FE): any other is a resource header, however damaged.
    const bool utf16 = bytes.substr(0, 2) == "\xFF\xFE";
    return (!bytes.empty() && bytes[0] == ResourceStart[0] && !utf16) || bytes.substr(0, Signature.size()) == Signature;
}

BinaryFormStatus BinaryToText(std::string_view bytes, BinaryFormText& result)
{
    result = BinaryFormText();
    // Writes into result as it goes, so result has to be reset before this.
    TextWriter writer(bytes, result);
    try {
        // Has to run first: it leaves the shared reader where the signature must stand.
        ReadWrapping(writer.In(), bytes.size(), result.wrapping);
        writer.Form();
        // The name the designer gives goes with the root class, should
        // that change (the form itself cleared, one object left).
        if (result.wrapping.resourceName == DesignerResourceName(writer.RootClass()))
            result.wrapping.resourceName.clear();
    } catch (const Damage& damage) {
        // The result may be partly filled by now, with the wrapping or some objects, but the text
        // has not been handed over.
        return {damage.failure, damage.offset};
    }
    return {};
}
