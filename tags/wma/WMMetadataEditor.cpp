#include "tags/wma/WMMetadataEditor.h"

#include <taglib/asfattribute.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/asftag.h>
#include <taglib/tbytevector.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tiostream.h>
#include <taglib/tstring.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Text.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// TagLib reads and writes through this, so that the editor's file access goes through the
// program's file system like every other.
class FileSystemIOStream final : public TagLib::IOStream {
  public:
    FileSystemIOStream(std::unique_ptr<cuiyu::FileStream> stream, std::string name, bool readOnly)
        : stream_(std::move(stream)), name_(std::move(name)), readOnly_(readOnly) {}

    // A write or read that failed during a save; the save is then reported as failed.
    bool failed() const { return failed_; }

    TagLib::FileName name() const override { return name_.c_str(); }

    TagLib::ByteVector readBlock(unsigned long length) override {
        const std::int64_t size = fileSize();
        const std::int64_t position = stream_->position();
        if (length == 0 || size < 0 || position >= size) {
            return {};
        }
        // A damaged size field must not make us allocate more than the file holds.
        const auto count = static_cast<unsigned int>(
            std::min<std::int64_t>(static_cast<std::int64_t>(length), size - position));
        TagLib::ByteVector block(count, 0);
        const std::size_t got = stream_->read(block.data(), count);
        block.resize(static_cast<unsigned int>(got));
        return block;
    }

    void writeBlock(const TagLib::ByteVector& data) override {
        size_ = -1;
        if (readOnly_ || !stream_->write(data.data(), data.size())) {
            failed_ = true;
        }
    }

    void insert(const TagLib::ByteVector& data, unsigned long start,
                unsigned long replace) override {
        if (readOnly_) {
            failed_ = true;
            return;
        }
        const std::int64_t size = fileSize();
        size_ = -1;
        const auto from = static_cast<std::int64_t>(start);
        const auto count = static_cast<std::int64_t>(data.size());
        auto replaced = static_cast<std::int64_t>(replace);
        if (size < 0 || from > size) {
            failed_ = true;
            return;
        }
        replaced = std::min(replaced, size - from);
        if (count < replaced) {
            seekTo(from);
            writeBlock(data);
            removeBlock(static_cast<unsigned long>(from + count),
                        static_cast<unsigned long>(replaced - count));
            return;
        }
        if (count > replaced) {
            // Move the rest of the file towards the end, last part first.
            const std::int64_t shift = count - replaced;
            const std::int64_t tail = from + replaced;
            if (!stream_->setSize(size + shift)) {
                failed_ = true;
                return;
            }
            std::vector<char> buffer(kChunk);
            std::int64_t end = size;
            while (end > tail && !failed_) {
                const std::int64_t part = std::min<std::int64_t>(kChunk, end - tail);
                end -= part;
                moveChunk(end, end + shift, static_cast<std::size_t>(part), buffer);
            }
        }
        seekTo(from);
        writeBlock(data);
    }

    void removeBlock(unsigned long start, unsigned long length) override {
        if (readOnly_) {
            failed_ = true;
            return;
        }
        const std::int64_t size = fileSize();
        size_ = -1;
        const auto from = static_cast<std::int64_t>(start);
        if (size < 0 || from >= size || length == 0) {
            return;
        }
        const std::int64_t removed = std::min(static_cast<std::int64_t>(length), size - from);
        std::vector<char> buffer(kChunk);
        for (std::int64_t source = from + removed; source < size && !failed_;) {
            const std::int64_t part = std::min<std::int64_t>(kChunk, size - source);
            moveChunk(source, source - removed, static_cast<std::size_t>(part), buffer);
            source += part;
        }
        if (!failed_ && !stream_->setSize(size - removed)) {
            failed_ = true;
        }
    }

    bool readOnly() const override { return readOnly_; }
    bool isOpen() const override { return true; }

    void seek(long offset, Position p) override {
        const cuiyu::SeekOrigin origin = p == Beginning ? cuiyu::SeekOrigin::Begin
                                         : p == Current ? cuiyu::SeekOrigin::Current
                                                        : cuiyu::SeekOrigin::End;
        stream_->seek(offset, origin);
    }

    long tell() const override { return static_cast<long>(stream_->position()); }
    long length() override { return static_cast<long>(fileSize()); }

    void truncate(long length) override {
        size_ = -1;
        if (readOnly_ || !stream_->setSize(length)) {
            failed_ = true;
        }
    }

    bool flush() { return stream_->flush(); }

  private:
    static constexpr std::int64_t kChunk = 64 * 1024;

    // Reads ask for the size many times; only our own writes change it.
    std::int64_t fileSize() {
        if (size_ < 0) {
            size_ = stream_->size();
        }
        return size_;
    }

    void seekTo(std::int64_t position) {
        if (!stream_->seek(position, cuiyu::SeekOrigin::Begin)) {
            failed_ = true;
        }
    }

    void moveChunk(std::int64_t from, std::int64_t to, std::size_t count,
                   std::vector<char>& buffer) {
        seekTo(from);
        if (failed_ || !stream_->readExact(buffer.data(), count)) {
            failed_ = true;
            return;
        }
        seekTo(to);
        size_ = -1;
        if (failed_ || !stream_->write(buffer.data(), count)) {
            failed_ = true;
        }
    }

    std::unique_ptr<cuiyu::FileStream> stream_;
    std::string name_;
    bool readOnly_;
    bool failed_ = false;
    std::int64_t size_ = -1;
};

// The content description fields, in index order.
constexpr std::array<std::u16string_view, 5> kContentDescription = {
    u"Title", u"Author", u"Copyright", u"Description", u"Rating"};
constexpr std::u16string_view kPicture = u"WM/Picture";
// The packed header of the SDK's picture structure: MIME address, type, description address,
// data length, data address.
constexpr std::size_t kPictureHeader = 17;

bool sameNameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    return cuiyu::asciiLower(a) == cuiyu::asciiLower(b);
}

// The content description slot a name stands for, letter case aside.
std::optional<std::size_t> contentDescriptionSlot(std::u16string_view name) {
    for (std::size_t slot = 0; slot < kContentDescription.size(); ++slot) {
        if (sameNameIgnoringCase(name, kContentDescription[slot])) {
            return slot;
        }
    }
    return std::nullopt;
}

std::u16string fromTagLib(const TagLib::String& text) {
    const TagLib::ByteVector bytes = text.data(TagLib::String::UTF16LE);
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                         (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
    }
    return units;
}

TagLib::String toTagLib(std::u16string_view text) {
    TagLib::ByteVector bytes(static_cast<unsigned int>(text.size() * 2), 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return TagLib::String(bytes, TagLib::String::UTF16LE);
}

void appendUnits(Bytes& out, std::u16string_view text) {
    for (const char16_t unit : text) {
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    out.push_back(0);
    out.push_back(0);
}

void appendLittleEndian(Bytes& out, std::uint64_t value, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

std::uint64_t readLittleEndian(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    }
    return value;
}

// UTF-16LE units from bytes, up to the first NUL unit or the end.
std::u16string unitsUpToNul(const std::uint8_t* bytes, std::size_t count,
                            std::size_t* used = nullptr) {
    std::u16string text;
    std::size_t i = 0;
    for (; i + 1 < count; i += 2) {
        const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) {
            i += 2;
            if (used) {
                *used = i;
            }
            return text;
        }
        text.push_back(unit);
    }
    if (used) {
        *used = i;
    }
    return text;
}

Bytes pictureBlock(const TagLib::ASF::Picture& picture) {
    const std::u16string mime = fromTagLib(picture.mimeType());
    const std::u16string description = fromTagLib(picture.description());
    const TagLib::ByteVector data = picture.picture();
    // The address fields get offsets within the block: harmless, and never read back.
    const std::uint64_t mimeAt = kPictureHeader;
    const std::uint64_t descriptionAt = mimeAt + 2 * (mime.size() + 1);
    const std::uint64_t dataAt = descriptionAt + 2 * (description.size() + 1);
    Bytes block;
    block.reserve(dataAt + data.size());
    appendLittleEndian(block, mimeAt, 4);
    block.push_back(static_cast<std::uint8_t>(picture.type()));
    appendLittleEndian(block, descriptionAt, 4);
    appendLittleEndian(block, data.size(), 4);
    appendLittleEndian(block, dataAt, 4);
    appendUnits(block, mime);
    appendUnits(block, description);
    block.insert(block.end(), data.begin(), data.end());
    return block;
}

// Walks the block in order; the address fields are skipped, never followed.
std::optional<TagLib::ASF::Picture> pictureFromBlock(const Bytes& block) {
    if (block.size() < kPictureHeader) {
        return std::nullopt;
    }
    const std::uint8_t type = block[4];
    const std::uint64_t length = readLittleEndian(block.data() + 9, 4);
    std::size_t at = kPictureHeader;
    std::size_t used = 0;
    const std::u16string mime = unitsUpToNul(block.data() + at, block.size() - at, &used);
    at += used;
    const std::u16string description = unitsUpToNul(block.data() + at, block.size() - at, &used);
    at += used;
    if (at > block.size() || block.size() - at < length) {
        return std::nullopt;
    }
    TagLib::ASF::Picture picture;
    picture.setMimeType(toTagLib(mime));
    picture.setType(static_cast<TagLib::ASF::Picture::Type>(type));
    picture.setDescription(toTagLib(description));
    picture.setPicture(TagLib::ByteVector(reinterpret_cast<const char*>(block.data() + at),
                                          static_cast<unsigned int>(length)));
    return picture;
}

// TagLib has no public way to make a GUID attribute; it is parsed from its record instead.
std::optional<TagLib::ASF::Attribute> guidAttribute(const std::u16string& name,
                                                    const Bytes& value) {
    TagLib::ByteVector record;
    Bytes nameBytes;
    appendUnits(nameBytes, name);
    Bytes head;
    appendLittleEndian(head, nameBytes.size(), 2);
    record.append(TagLib::ByteVector(reinterpret_cast<const char*>(head.data()), 2));
    record.append(TagLib::ByteVector(reinterpret_cast<const char*>(nameBytes.data()),
                                     static_cast<unsigned int>(nameBytes.size())));
    head.clear();
    appendLittleEndian(head, TagLib::ASF::Attribute::GuidType, 2);
    appendLittleEndian(head, value.size(), 2);
    record.append(TagLib::ByteVector(reinterpret_cast<const char*>(head.data()), 4));
    record.append(TagLib::ByteVector(reinterpret_cast<const char*>(value.data()),
                                     static_cast<unsigned int>(value.size())));
    TagLib::ByteVectorStream stream(record);
    TagLib::ASF::File reader(&stream, false);  // not an ASF file: it only lends its reader
    reader.seek(0);
    TagLib::ASF::Attribute attribute;
    attribute.parse(reader, 0);
    if (attribute.type() != TagLib::ASF::Attribute::GuidType ||
        attribute.toByteVector().size() != value.size()) {
        return std::nullopt;
    }
    return attribute;
}

// TagLib walks the attribute counts of a header whatever the sizes say, making up empty
// attributes past the end (tens of thousands from a few damaged bytes). A header whose objects
// and attribute records do not fit inside each other is refused before TagLib sees it.
namespace header {

using Guid = std::array<std::uint8_t, 16>;
constexpr Guid kHeader = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                          0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kContentDescription = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kExtendedContentDescription = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                              0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
constexpr Guid kHeaderExtension = {0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11,
                                   0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kMetadata = {0xEA, 0xCB, 0xF8, 0xC5, 0xAF, 0x5B, 0x77, 0x48,
                            0x84, 0x67, 0xAA, 0x8C, 0x44, 0xFA, 0x4C, 0xCA};
constexpr Guid kMetadataLibrary = {0x94, 0x1C, 0x23, 0x44, 0x98, 0x94, 0xD1, 0x49,
                                   0xA1, 0x41, 0x1D, 0x13, 0x4E, 0x45, 0x70, 0x54};
constexpr std::uint64_t kObjectHead = 24;  // GUID and 64-bit size

struct View {
    const std::uint8_t* data;
    std::uint64_t size;

    std::uint64_t number(std::uint64_t at, std::size_t count) const {
        return at + count <= size ? readLittleEndian(data + at, count) : 0;
    }
    bool is(std::uint64_t at, const Guid& guid) const {
        return at + 16 <= size && std::equal(guid.begin(), guid.end(), data + at);
    }
    View part(std::uint64_t at, std::uint64_t count) const { return {data + at, count}; }
};

// Attribute records of an extended content description, or (wide) of a metadata object.
bool recordsFit(View body, bool wide) {
    if (body.size < 2) {
        return false;
    }
    const std::uint64_t count = body.number(0, 2);
    std::uint64_t at = 2;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (wide) {
            if (at + 12 > body.size) {
                return false;
            }
            at += 12 + body.number(at + 4, 2) + body.number(at + 8, 4);
        } else {
            if (at + 2 > body.size) {
                return false;
            }
            at += 2 + body.number(at, 2);
            if (at + 4 > body.size) {
                return false;
            }
            at += 4 + body.number(at + 2, 2);
        }
        if (at > body.size) {
            return false;
        }
    }
    return true;
}

// `count` objects one after another inside `area`; `check` looks at each one's body.
template <typename Check>
bool objectsFit(View area, std::uint64_t count, Check check) {
    std::uint64_t at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (at + kObjectHead > area.size) {
            return false;
        }
        const std::uint64_t size = area.number(at + 16, 8);
        if (size < kObjectHead || size > area.size - at) {
            return false;
        }
        if (!check(area, at, area.part(at + kObjectHead, size - kObjectHead))) {
            return false;
        }
        at += size;
    }
    return true;
}

bool headerExtensionFits(View body) {
    if (body.size < 22) {
        return false;
    }
    const std::uint64_t dataSize = body.number(18, 4);
    if (dataSize > body.size - 22) {
        return false;
    }
    // The nested objects carry no count: they fill the data.
    const View data = body.part(22, dataSize);
    std::uint64_t count = 0;
    for (std::uint64_t at = 0; at < data.size; ++count) {
        if (at + kObjectHead > data.size) {
            return false;
        }
        const std::uint64_t size = data.number(at + 16, 8);
        if (size < kObjectHead || size > data.size - at) {
            return false;
        }
        at += size;
    }
    return objectsFit(data, count, [](View area, std::uint64_t at, View nested) {
        if (area.is(at, kMetadata) || area.is(at, kMetadataLibrary)) {
            return recordsFit(nested, true);
        }
        return true;
    });
}

bool plausible(TagLib::IOStream& io) {
    io.seek(0, TagLib::IOStream::Beginning);
    const TagLib::ByteVector head = io.readBlock(30);
    const View start{reinterpret_cast<const std::uint8_t*>(head.data()), head.size()};
    if (start.size < 30 || !start.is(0, kHeader)) {
        return false;
    }
    const std::uint64_t headerSize = start.number(16, 8);
    const long fileSize = io.length();
    if (headerSize < 30 || fileSize < 0 || headerSize > static_cast<std::uint64_t>(fileSize)) {
        return false;
    }
    const TagLib::ByteVector rest = io.readBlock(static_cast<unsigned long>(headerSize - 30));
    io.seek(0, TagLib::IOStream::Beginning);
    const View objects{reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size()};
    if (objects.size != headerSize - 30) {
        return false;
    }
    return objectsFit(objects, start.number(24, 4), [](View area, std::uint64_t at, View body) {
        if (area.is(at, kContentDescription)) {
            std::uint64_t texts = 0;
            for (std::uint64_t i = 0; i < 5; ++i) {
                texts += body.number(2 * i, 2);
            }
            return body.size >= 10 && texts <= body.size - 10;
        }
        if (area.is(at, kExtendedContentDescription)) {
            return recordsFit(body, false);
        }
        if (area.is(at, kHeaderExtension)) {
            return headerExtensionFits(body);
        }
        return true;
    });
}

}  // namespace header

struct Entry {
    std::u16string name;
    WMT_ATTR_DATATYPE type = WMT_TYPE_BINARY;
    std::uint16_t language = 0;
    std::uint16_t stream = 0;
    Bytes value;
    // The content description field this entry is, if any.
    std::optional<std::size_t> slot;
};

std::optional<Entry> entryFromTagLib(const TagLib::String& name,
                                     const TagLib::ASF::Attribute& attribute) {
    Entry entry;
    entry.name = fromTagLib(name);
    entry.language = static_cast<std::uint16_t>(attribute.language());
    entry.stream = static_cast<std::uint16_t>(attribute.stream());
    switch (attribute.type()) {
        case TagLib::ASF::Attribute::UnicodeType:
            entry.type = WMT_TYPE_STRING;
            appendUnits(entry.value, fromTagLib(attribute.toString()));
            break;
        case TagLib::ASF::Attribute::BytesType: {
            entry.type = WMT_TYPE_BINARY;
            const TagLib::ASF::Picture picture = attribute.toPicture();
            if (entry.name == kPicture && picture.isValid()) {
                entry.value = pictureBlock(picture);
            } else {
                const TagLib::ByteVector bytes = attribute.toByteVector();
                entry.value.assign(bytes.begin(), bytes.end());
            }
            break;
        }
        case TagLib::ASF::Attribute::BoolType:
            entry.type = WMT_TYPE_BOOL;
            appendLittleEndian(entry.value, attribute.toBool() ? 1 : 0, 4);
            break;
        case TagLib::ASF::Attribute::DWordType:
            entry.type = WMT_TYPE_DWORD;
            appendLittleEndian(entry.value, attribute.toUInt(), 4);
            break;
        case TagLib::ASF::Attribute::QWordType:
            entry.type = WMT_TYPE_QWORD;
            appendLittleEndian(entry.value, attribute.toULongLong(), 8);
            break;
        case TagLib::ASF::Attribute::WordType:
            entry.type = WMT_TYPE_WORD;
            appendLittleEndian(entry.value, attribute.toUShort(), 2);
            break;
        case TagLib::ASF::Attribute::GuidType: {
            entry.type = WMT_TYPE_GUID;
            const TagLib::ByteVector bytes = attribute.toByteVector();
            entry.value.assign(bytes.begin(), bytes.end());
            break;
        }
        default:
            return std::nullopt;  // a type number no ASF file should carry
    }
    return entry;
}

std::optional<TagLib::ASF::Attribute> entryToTagLib(const Entry& entry) {
    const std::uint8_t* value = entry.value.data();
    std::optional<TagLib::ASF::Attribute> attribute;
    switch (entry.type) {
        case WMT_TYPE_STRING:
            attribute.emplace(toTagLib(unitsUpToNul(value, entry.value.size())));
            break;
        case WMT_TYPE_BINARY:
            if (entry.name == kPicture) {
                if (auto picture = pictureFromBlock(entry.value)) {
                    attribute.emplace(*picture);
                    break;
                }
            }
            attribute.emplace(TagLib::ByteVector(reinterpret_cast<const char*>(value),
                                                 static_cast<unsigned int>(entry.value.size())));
            break;
        case WMT_TYPE_BOOL:
            attribute.emplace(readLittleEndian(value, 4) != 0);
            break;
        case WMT_TYPE_DWORD:
            attribute.emplace(static_cast<unsigned int>(readLittleEndian(value, 4)));
            break;
        case WMT_TYPE_QWORD:
            attribute.emplace(static_cast<unsigned long long>(readLittleEndian(value, 8)));
            break;
        case WMT_TYPE_WORD:
            attribute.emplace(static_cast<unsigned short>(readLittleEndian(value, 2)));
            break;
        case WMT_TYPE_GUID:
            attribute = guidAttribute(entry.name, entry.value);
            break;
        default:
            break;
    }
    if (attribute) {
        attribute->setLanguage(entry.language);
        attribute->setStream(entry.stream);
    }
    return attribute;
}

// The value size a type demands, or 0 for any size.
std::size_t fixedSize(WMT_ATTR_DATATYPE type) {
    switch (type) {
        case WMT_TYPE_DWORD:
        case WMT_TYPE_BOOL:
            return 4;
        case WMT_TYPE_QWORD:
            return 8;
        case WMT_TYPE_WORD:
            return 2;
        case WMT_TYPE_GUID:
            return 16;
        default:
            return 0;
    }
}

class TagLibMetadataEditor final : public IWMMetadataEditor, public IWMHeaderInfo3 {
  public:
    explicit TagLibMetadataEditor(cuiyu::FileSystem& fs) : fs_(fs) {}
    ~TagLibMetadataEditor() override { Close(); }

    HRESULT Open(const char16_t* pwszFilename) override {
        if (!pwszFilename) {
            return E_POINTER;
        }
        if (file_) {
            return E_UNEXPECTED;
        }
        try {
            const std::u16string path(pwszFilename);
            bool readOnly = false;
            auto stream = fs_.openFile(path, cuiyu::OpenMode::ReadWrite);
            if (!stream) {
                stream = fs_.openFile(path, cuiyu::OpenMode::Read);
                readOnly = true;
            }
            if (!stream) {
                return NS_E_FILE_OPEN_FAILED;
            }
            io_ = std::make_unique<FileSystemIOStream>(std::move(stream), cuiyu::toUtf8(path),
                                                       readOnly);
            if (!header::plausible(*io_)) {
                Close();
                return NS_E_INVALID_INPUT_FORMAT;
            }
            file_ = std::make_unique<TagLib::ASF::File>(io_.get(), false);
            if (!file_->isValid() || !file_->tag()) {
                Close();
                return NS_E_INVALID_INPUT_FORMAT;
            }
            readAttributes();
            return S_OK;
        } catch (...) {
            Close();
            return E_OUTOFMEMORY;
        }
    }

    HRESULT Close() override {
        const bool wasOpen = file_ != nullptr;
        file_.reset();
        io_.reset();
        entries_.clear();
        return wasOpen ? S_OK : E_UNEXPECTED;
    }

    HRESULT Flush() override {
        if (!file_) {
            return E_UNEXPECTED;
        }
        if (io_->readOnly()) {
            return E_FAIL;
        }
        try {
            TagLib::ASF::Tag* tag = file_->tag();
            std::array<TagLib::String, kContentDescription.size()> fields;
            for (const Entry& entry : entries_) {
                if (entry.slot) {
                    fields[*entry.slot] =
                        toTagLib(unitsUpToNul(entry.value.data(), entry.value.size()));
                }
            }
            tag->setTitle(fields[0]);
            tag->setArtist(fields[1]);
            tag->setCopyright(fields[2]);
            tag->setComment(fields[3]);
            tag->setRating(fields[4]);
            tag->attributeListMap().clear();
            for (const Entry& entry : entries_) {
                if (!entry.slot) {
                    if (auto attribute = entryToTagLib(entry)) {
                        tag->addAttribute(toTagLib(entry.name), *attribute);
                    }
                }
            }
            const bool saved = file_->save();
            const bool flushed = io_->flush();
            return saved && flushed && !io_->failed() ? S_OK : E_FAIL;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

    HRESULT QueryHeaderInfo3(IWMHeaderInfo3** ppHeaderInfo3) override {
        if (!ppHeaderInfo3) {
            return E_POINTER;
        }
        *ppHeaderInfo3 = this;
        return S_OK;
    }

    HRESULT GetAttributeCountEx(std::uint16_t wStreamNum, std::uint16_t* pcAttributes) override {
        if (!pcAttributes) {
            return E_POINTER;
        }
        if (!file_) {
            return E_UNEXPECTED;
        }
        if (!knownStream(wStreamNum)) {
            return E_INVALIDARG;
        }
        *pcAttributes = static_cast<std::uint16_t>(entries_.size());
        return S_OK;
    }

    HRESULT GetAttributeByIndexEx(std::uint16_t wStreamNum, std::uint16_t wIndex,
                                  char16_t* pwszName, std::uint16_t* pwNameLen,
                                  WMT_ATTR_DATATYPE* pType, std::uint16_t* pwLangIndex,
                                  std::uint8_t* pValue, std::uint32_t* pdwDataLength) override {
        if (!pwNameLen || !pType || !pwLangIndex || !pdwDataLength) {
            return E_POINTER;
        }
        if (!file_) {
            return E_UNEXPECTED;
        }
        if (!knownStream(wStreamNum) || wIndex >= entries_.size()) {
            return E_INVALIDARG;
        }
        const Entry& entry = entries_[wIndex];
        const auto nameLength = static_cast<std::uint16_t>(entry.name.size() + 1);
        const auto valueLength = static_cast<std::uint32_t>(entry.value.size());
        if ((pwszName && *pwNameLen < nameLength) || (pValue && *pdwDataLength < valueLength)) {
            return E_INVALIDARG;
        }
        if (pwszName) {
            std::copy(entry.name.begin(), entry.name.end(), pwszName);
            pwszName[entry.name.size()] = u'\0';
        }
        if (pValue && valueLength > 0) {
            std::memcpy(pValue, entry.value.data(), valueLength);
        }
        *pwNameLen = nameLength;
        *pType = entry.type;
        *pwLangIndex = entry.language;
        *pdwDataLength = valueLength;
        return S_OK;
    }

    HRESULT DeleteAttribute(std::uint16_t wStreamNum, std::uint16_t wIndex) override {
        if (!file_) {
            return E_UNEXPECTED;
        }
        if (!knownStream(wStreamNum) || wIndex >= entries_.size()) {
            return E_INVALIDARG;
        }
        entries_.erase(entries_.begin() + wIndex);
        return S_OK;
    }

    HRESULT AddAttribute(std::uint16_t wStreamNum, const char16_t* pszName, std::uint16_t* pwIndex,
                         WMT_ATTR_DATATYPE Type, std::uint16_t wLangIndex,
                         const std::uint8_t* pValue, std::uint32_t dwLength) override {
        if (!pszName || !pwIndex || (!pValue && dwLength > 0)) {
            return E_POINTER;
        }
        if (!file_) {
            return E_UNEXPECTED;
        }
        const std::u16string name(pszName);
        const std::size_t size = fixedSize(Type);
        if (wStreamNum != 0 || name.empty() || Type > WMT_TYPE_GUID || dwLength == 0 ||
            (size != 0 && dwLength != size) || entries_.size() >= 0xFFFF) {
            return E_INVALIDARG;
        }
        try {
            Entry entry;
            entry.type = Type;
            entry.language = wLangIndex;
            if (Type == WMT_TYPE_STRING) {
                appendUnits(entry.value, unitsUpToNul(pValue, dwLength));
            } else {
                entry.value.assign(pValue, pValue + dwLength);
            }
            entry.slot = Type == WMT_TYPE_STRING ? contentDescriptionSlot(name) : std::nullopt;
            if (!entry.slot) {
                entry.name = name;
                entries_.push_back(std::move(entry));
                *pwIndex = static_cast<std::uint16_t>(entries_.size() - 1);
                return S_OK;
            }
            if (entry.value.size() <= 2) {
                return E_INVALIDARG;  // an empty content description field is no attribute
            }
            entry.name = std::u16string(kContentDescription[*entry.slot]);
            auto at = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& other) {
                return !other.slot || *other.slot >= *entry.slot;
            });
            if (at != entries_.end() && at->slot == entry.slot) {
                *at = std::move(entry);
            } else {
                at = entries_.insert(at, std::move(entry));
            }
            *pwIndex = static_cast<std::uint16_t>(at - entries_.begin());
            return S_OK;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

  private:
    static bool knownStream(std::uint16_t stream) {
        return stream == 0 || stream == WM_ALL_STREAMS;
    }

    void readAttributes() {
        const TagLib::ASF::Tag* tag = file_->tag();
        std::array<std::u16string, kContentDescription.size()> fields = {
            fromTagLib(tag->title()), fromTagLib(tag->artist()), fromTagLib(tag->copyright()),
            fromTagLib(tag->comment()), fromTagLib(tag->rating())};
        std::vector<Entry> extended;
        for (const auto& [name, list] : tag->attributeListMap()) {
            for (const TagLib::ASF::Attribute& attribute : list) {
                const auto slot = contentDescriptionSlot(fromTagLib(name));
                if (slot && attribute.type() == TagLib::ASF::Attribute::UnicodeType) {
                    // A duplicate of a content description field: one value, one place.
                    if (fields[*slot].empty()) {
                        fields[*slot] = fromTagLib(attribute.toString());
                    }
                    continue;
                }
                if (auto entry = entryFromTagLib(name, attribute)) {
                    extended.push_back(std::move(*entry));
                }
            }
        }
        for (std::size_t slot = 0; slot < fields.size(); ++slot) {
            if (!fields[slot].empty()) {
                Entry entry;
                entry.name = std::u16string(kContentDescription[slot]);
                entry.type = WMT_TYPE_STRING;
                appendUnits(entry.value, fields[slot]);
                entry.slot = slot;
                entries_.push_back(std::move(entry));
            }
        }
        for (Entry& entry : extended) {
            if (entries_.size() >= 0xFFFF) {
                break;
            }
            entries_.push_back(std::move(entry));
        }
    }

    cuiyu::FileSystem& fs_;
    std::unique_ptr<FileSystemIOStream> io_;
    std::unique_ptr<TagLib::ASF::File> file_;
    std::vector<Entry> entries_;
};

HRESULT createTagLibEditor(cuiyu::FileSystem& fs, std::unique_ptr<IWMMetadataEditor>* ppEditor) {
    if (!ppEditor) {
        return E_POINTER;
    }
    try {
        *ppEditor = std::make_unique<TagLibMetadataEditor>(fs);
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace

const WMModule* WMLoadModule() {
    static const WMModule module{&createTagLibEditor};
    return &module;
}

WMCreateEditorProc WMGetProcAddress(const WMModule* module, const char* procName) {
    if (!module || !procName || std::string_view(procName) != "WMCreateEditor") {
        return nullptr;
    }
    return module->createEditor;
}
