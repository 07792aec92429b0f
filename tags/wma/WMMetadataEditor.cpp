/*
 * Edits a file's attributes by working on its ASF header alone, in memory, with TagLib as parser
 * and renderer. Open reads the header, has TagLib parse it and flattens the resulting tag into one
 * indexed list of entries. The query, add and delete calls touch only that list, and Flush
 * rebuilds the tag from it, renders the header and has the file rewritten, so edits not flushed
 * are lost at Close. Entries hold values in the editor's byte layout, and the free functions ahead
 * of the class convert them to and from TagLib's types.
 */
#include "tags/wma/WMMetadataEditor.h"

#include <taglib/asfattribute.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/asftag.h>
#include <taglib/tbytevector.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tstring.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Text.h"
#include "tags/wma/AsfFile.h"

namespace cuiyu::wma {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The content description fields, in index order.
constexpr std::array<std::u16string_view, 5> kContentDescription = {
    u"Title", u"Author", u"Copyright", u"Description", u"Rating"};
// Compared letter for letter, unlike the content description names: a binary attribute spelled
// "wm/picture" travels as plain bytes, not as a picture block.
constexpr std::u16string_view kPicture = u"WM/Picture";
// The packed header of the SDK's picture structure: MIME address, type, description address,
// data length, data address.
constexpr std::size_t kPictureHeader = 17;

bool sameNameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    return cuiyu::asciiLower(a) == cuiyu::asciiLower(b);
}

// The content description slot a name stands for, letter case aside.
std::optional<std::size_t> contentDescriptionSlot(std::u16string_view name) {
    // The slot number is also the index into the fields arrays of readAttributes and Flush and the
    // sort key of the entry list, so the table's order cannot change without them.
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
        // The casts to unsigned matter where char is signed: the bytes E9 00 must give 0x00E9, but
        // a sign-extended E9 would set the upper bits and give 0xFFE9.
        units[i] = static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                         (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
    }
    return units;
}

// The reverse of fromTagLib: each unit is split low byte first, so 0x20AC becomes AC 20. No NUL is
// added, and units are passed on one by one without checking surrogate pairs.
TagLib::String toTagLib(std::u16string_view text) {
    TagLib::ByteVector bytes(static_cast<unsigned int>(text.size() * 2), 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return TagLib::String(bytes, TagLib::String::UTF16LE);
}

// The NUL is written even for empty text, so an empty string value is two bytes long; AddAttribute
// relies on this to recognize one.
void appendUnits(Bytes& out, std::u16string_view text) {
    for (const char16_t unit : text) {
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    out.push_back(0);
    out.push_back(0);
}

// Writes the low count bytes of value and drops the rest: 17 in four bytes gives 11 00 00 00. The
// count may be at most 8, since a shift by 64 is undefined.
void appendLittleEndian(Bytes& out, std::uint64_t value, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Does no bounds check: the caller must know that count bytes are there. pictureFromBlock tests
// the block's size first, and entries of a fixed-size type get their full size when they are made.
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
    // Takes whole units only. Five bytes without a NUL give two units and a used count of 4,
    // leaving the odd last byte out of both.
    for (; i + 1 < count; i += 2) {
        const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) {
            // Steps over the NUL so that used points at whatever follows the string: "A" with its
            // NUL gives 4. The result never exceeds count.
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
    // Each string takes two bytes per unit plus two for its NUL. With "image/png" (9 units) and no
    // description, the description starts at 17 + 20 = 37 and the data at 37 + 2 = 39.
    const std::uint64_t descriptionAt = mimeAt + 2 * (mime.size() + 1);
    const std::uint64_t dataAt = descriptionAt + 2 * (description.size() + 1);
    Bytes block;
    block.reserve(dataAt + data.size());
    // The fields must come to 4 + 1 + 4 + 4 + 4 = 17 bytes, the size of kPictureHeader, because
    // pictureFromBlock reads the type at offset 4 and the data length at offset 9.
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
    // The strings are found by walking from NUL to NUL, so the second starts where used says the
    // first ended. As used stays within the count passed in, the subtraction for the description
    // cannot wrap.
    const std::u16string mime = unitsUpToNul(block.data() + at, block.size() - at, &used);
    at += used;
    const std::u16string description = unitsUpToNul(block.data() + at, block.size() - at, &used);
    at += used;
    // The length comes from the block itself and must fit what is left: with 45 bytes and the data
    // at 39, a length of 6 passes and 7 is refused. Bytes beyond the stated length are ignored.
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
    // The record is built as name length in bytes, name with NUL, type, value length, value. For a
    // name of one unit and a 16-byte value that is 2 + 4 + 2 + 2 + 16 = 26 bytes.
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
    // Constructing the reader may have moved the stream's position, and parse reads from wherever
    // it stands.
    reader.seek(0);
    TagLib::ASF::Attribute attribute;
    attribute.parse(reader, 0);
    // Parsing does not report failure directly, so success is judged by the result: the type and
    // the value's size must come back as they were written.
    if (attribute.type() != TagLib::ASF::Attribute::GuidType ||
        attribute.toByteVector().size() != value.size()) {
        return std::nullopt;
    }
    return attribute;
}

// One attribute as the list holds it, with value being exactly the bytes GetAttributeByIndexEx
// hands out. An entry with a slot is a string entry and carries the table's spelling of the name.
struct Entry {
    std::u16string name;
    WMT_ATTR_DATATYPE type = WMT_TYPE_BINARY;
    std::uint16_t language = 0;
    std::uint16_t stream = 0;
    Bytes value;
    // The content description field this entry is, if any.
    std::optional<std::size_t> slot;
};

// Leaves slot unset: readAttributes makes the content description entries itself and sends only
// the other attributes here.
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
            // Only an attribute that TagLib can read as a picture is turned into a picture block;
            // under any other name, or when it does not parse, the raw bytes are kept.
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
            // A BOOL is four bytes in the editor's layout, so true becomes 01 00 00 00.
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
    // The C++ type of each argument selects the Attribute constructor and with it the type stored
    // in the file, so the casts and the comparison with 0 below are needed even where the number
    // would fit without them.
    switch (entry.type) {
        case WMT_TYPE_STRING:
            attribute.emplace(toTagLib(unitsUpToNul(value, entry.value.size())));
            break;
        case WMT_TYPE_BINARY:
            if (entry.name == kPicture) {
                // A value that is no well-formed picture block is not lost: control goes on to the
                // plain byte attribute below.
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
            // May yield nothing; Flush then leaves this entry out and continues with the next.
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
    // The fixed-width reads in entryToTagLib depend on these sizes, and AddAttribute enforces
    // them: a BOOL given as one byte is refused.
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

// One object serves both interfaces. A non-null file_ is what counts as open, so file_ is set only
// after the stream and the header are in place, and Close resets it.
class TagLibMetadataEditor final : public IWMMetadataEditor, public IWMHeaderInfo3 {
  public:
    explicit TagLibMetadataEditor(cuiyu::FileSystem& fs) : fs_(fs) {}
    ~TagLibMetadataEditor() override { Close(); }

    HRESULT Open(const char16_t* pwszFilename) override {
        if (!pwszFilename) {
            return E_POINTER;
        }
        // An open editor must be closed before it can open another file.
        if (file_) {
            return E_UNEXPECTED;
        }
        try {
            path_ = pwszFilename;
            readOnly_ = false;
            readWriteRefusal_ = 0;
            stream_ = fs_.openFile(path_, OpenMode::ReadWrite);
            if (!stream_) {
                // The refusal code is taken at once, before the read-only attempt can replace it.
                // Attributes of a file that cannot be written stay readable, and Flush reports
                // this code later.
                readWriteRefusal_ = fs_.lastError();
                stream_ = fs_.openFile(path_, OpenMode::Read);
                readOnly_ = true;
            }
            if (!stream_) {
                return NS_E_FILE_OPEN_FAILED;
            }
            // TagLib sees the header object alone, in memory: it never touches the file.
            const auto header = readAsfHeader(*stream_);
            if (!header) {
                Close();
                return NS_E_INVALID_INPUT_FORMAT;
            }
            headerSize_ = header->size();
            // header_ owns a copy of the header bytes, while file_ below only borrows a pointer to
            // it. It must therefore outlive file_.
            header_ = std::make_unique<TagLib::ByteVectorStream>(
                TagLib::ByteVector(reinterpret_cast<const char*>(header->data()),
                                   static_cast<unsigned int>(header->size())));
            file_ = std::make_unique<TagLib::ASF::File>(header_.get(), false);
            if (!file_->isValid() || !file_->tag()) {
                Close();
                return NS_E_INVALID_INPUT_FORMAT;
            }
            readAttributes();
            return S_OK;
        } catch (...) {
            // Undoes whatever was done before the exception, including a partly filled entry list,
            // so a failed Open leaves the editor closed and ready for another try.
            Close();
            return E_OUTOFMEMORY;
        }
    }

    HRESULT Close() override {
        // Taken before the resets. After a failed Open that never got as far as file_, the answer
        // is E_UNEXPECTED, which Open ignores.
        const bool wasOpen = file_ != nullptr;
        // Goes first, because it still points into header_.
        file_.reset();
        header_.reset();
        stream_.reset();
        entries_.clear();
        return wasOpen ? S_OK : E_UNEXPECTED;
    }

    // The header is rendered in memory and written with the rest of the file as a new file,
    // which then takes the old one's place (AsfFile.h).
    HRESULT Flush() override {
        if (!file_) {
            return E_UNEXPECTED;
        }
        if (readOnly_) {
            fs_.setLastError(readWriteRefusal_);  // why it may not be written
            return E_FAIL;
        }
        try {
            TagLib::ASF::Tag* tag = file_->tag();
            // These start out empty, so a content description field whose entry was deleted is
            // cleared in the tag as well.
            std::array<TagLib::String, kContentDescription.size()> fields;
            for (const Entry& entry : entries_) {
                if (entry.slot) {
                    fields[*entry.slot] =
                        toTagLib(unitsUpToNul(entry.value.data(), entry.value.size()));
                }
            }
            // The indexes follow kContentDescription: Author is TagLib's artist and Description
            // its comment.
            tag->setTitle(fields[0]);
            tag->setArtist(fields[1]);
            tag->setCopyright(fields[2]);
            tag->setComment(fields[3]);
            tag->setRating(fields[4]);
            // The map is rebuilt from the list, otherwise deleted attributes would survive and
            // kept ones be doubled. Entries sharing a name are added one after another and keep
            // their order.
            tag->attributeListMap().clear();
            for (const Entry& entry : entries_) {
                if (!entry.slot) {
                    if (auto attribute = entryToTagLib(entry)) {
                        tag->addAttribute(toTagLib(entry.name), *attribute);
                    }
                }
            }
            // This save only changes the bytes in header_; the file itself is not written until
            // rewriteWithHeader.
            if (!file_->save()) {
                return E_FAIL;
            }
            const TagLib::ByteVector& rendered = *header_->data();
            const Bytes header(rendered.begin(), rendered.end());
            if (!stream_) {
                stream_ = fs_.openFile(path_, OpenMode::Read);  // a second flush
            }
            if (!stream_ || !rewriteWithHeader(fs_, path_, stream_, headerSize_, header)) {
                return E_FAIL;
            }
            // Updated only after the rewrite succeeded, because the next flush needs the length of
            // the header then in the file. If 5000 bytes grew to 6200, it must pass 6200.
            headerSize_ = header.size();
            return S_OK;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

    // Hands out the editor itself without giving up ownership: the pointer is valid only as long
    // as the editor lives. The call works before Open too.
    HRESULT QueryHeaderInfo3(IWMHeaderInfo3** ppHeaderInfo3) override {
        if (!ppHeaderInfo3) {
            return E_POINTER;
        }
        *ppHeaderInfo3 = this;
        return S_OK;
    }

    // The count is the same for both accepted stream numbers. It fits 16 bits because
    // readAttributes and AddAttribute keep the list at 0xFFFF entries or fewer.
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

    // Meant to be called twice: with null buffers to learn the lengths, then with buffers of that
    // size. The name length counts units with the NUL (6 for "Title"), the data length counts
    // bytes (6 for the string "Hi").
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
        // On input the lengths are the buffers' capacities. If one is too small the call fails
        // before anything is written, the length outputs included.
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

    // The entries behind the deleted one move down by one, so a caller deleting several must go
    // from the last index to the first or allow for the shift.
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
        // New attributes go to stream 0 only. A null pValue with zero length passes the pointer
        // test above and is refused here, as is every empty value.
        if (wStreamNum != 0 || name.empty() || Type > WMT_TYPE_GUID || dwLength == 0 ||
            (size != 0 && dwLength != size) || entries_.size() >= 0xFFFF) {
            return E_INVALIDARG;
        }
        try {
            Entry entry;
            entry.type = Type;
            entry.language = wLangIndex;
            if (Type == WMT_TYPE_STRING) {
                // Cuts the text at its first NUL and ends it with exactly one: "Hi" handed over as
                // four bytes without a NUL is stored as six.
                appendUnits(entry.value, unitsUpToNul(pValue, dwLength));
            } else {
                entry.value.assign(pValue, pValue + dwLength);
            }
            // Only strings can fill a content description field; a binary attribute named "Title"
            // stays an ordinary entry.
            entry.slot = Type == WMT_TYPE_STRING ? contentDescriptionSlot(name) : std::nullopt;
            if (!entry.slot) {
                entry.name = name;
                // Ordinary entries go to the end without a search for the name, so adding the same
                // name twice gives two entries.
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
    // The number is only checked, not used as a filter: both values reach the whole list, whatever
    // stream an entry belongs to.
    static bool knownStream(std::uint16_t stream) {
        return stream == 0 || stream == WM_ALL_STREAMS;
    }

    void readAttributes() {
        const TagLib::ASF::Tag* tag = file_->tag();
        std::array<std::u16string, kContentDescription.size()> fields = {
            fromTagLib(tag->title()), fromTagLib(tag->artist()), fromTagLib(tag->copyright()),
            fromTagLib(tag->comment()), fromTagLib(tag->rating())};
        // Held aside until the map has been walked, since a duplicate found late may still fill a
        // field that has to stand ahead of these.
        std::vector<Entry> extended;
        for (const auto& [name, list] : tag->attributeListMap()) {
            for (const TagLib::ASF::Attribute& attribute : list) {
                const auto slot = contentDescriptionSlot(fromTagLib(name));
                if (slot && attribute.type() == TagLib::ASF::Attribute::UnicodeType) {
                    // A duplicate of a content description field: one value, one place.
                    if (fields[*slot].empty()) {
                        // The field's own value wins, and an empty one takes the first duplicate
                        // with text. An empty title with "A" and "B" in the map becomes "A", and
                        // "B" is dropped.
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
            // An empty field gives no entry, matching AddAttribute, which refuses an empty one.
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
            // Keeps counts and indexes within 16 bits.
            if (entries_.size() >= 0xFFFF) {
                break;
            }
            entries_.push_back(std::move(entry));
        }
    }

    // Not owned; the file system must outlive the editor.
    cuiyu::FileSystem& fs_;
    std::u16string path_;
    // The file, open from Open until Close (or a flush that put a new file in its place).
    std::unique_ptr<FileStream> stream_;
    bool readOnly_ = false;
    int readWriteRefusal_ = 0;      // the system's code for the refused read-write open
    std::uint64_t headerSize_ = 0;  // of the header object the file on the card begins with
    // Declared ahead of file_, so that destruction in reverse order also removes the borrower
    // first.
    std::unique_ptr<TagLib::ByteVectorStream> header_;
    std::unique_ptr<TagLib::ASF::File> file_;
    // Content description entries come first, in ascending slot order with at most one per slot,
    // then the ordinary ones. A position here is the attribute index callers use.
    std::vector<Entry> entries_;
};

}  // namespace

// The caller owns the new editor, which starts out closed. Exceptions become a result code, and on
// failure *ppEditor keeps what it held.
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

}  // namespace cuiyu::wma
