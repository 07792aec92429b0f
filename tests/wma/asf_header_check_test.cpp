/*
 * Builds ASF headers in memory and checks the size they claim and whether their contents fit
 * inside one another. The builders nest: number fields go into records, records into objects, and
 * objects into a header. They work out object sizes themselves but take counts and inner lengths
 * from the caller, so a case can be wrong in one chosen place. For real files the claimed size is
 * read first, and exactly that many bytes are then checked.
 */
#include "tags/wma/AsfHeaderCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ByteHelpers.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

using namespace cuiyu::wma;

namespace {

using cuiyu::test::le32;
using cuiyu::test::le64;

// Low byte first: 40 becomes 28 00 in hex. The braces make a string of these two characters.
std::string le16(std::uint16_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8)};
}

// Takes unsigned char because a value such as 0xB2 would be a narrowing error in a list of signed
// char. Building from a range also keeps the zero bytes, at which a C string would end.
std::string guid(std::initializer_list<unsigned char> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

const std::string kHeader = guid({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00,
                                  0xAA, 0x00, 0x62, 0xCE, 0x6C});
// Differs from kHeader in its first byte alone, 0x33 against 0x30.
const std::string kContentDescription = guid({0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6,
                                              0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C});
const std::string kExtendedContentDescription =
    guid({0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11, 0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8,
          0x50});
const std::string kHeaderExtension = guid({0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11, 0x8E,
                                           0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65});
const std::string kMetadata = guid({0xEA, 0xCB, 0xF8, 0xC5, 0xAF, 0x5B, 0x77, 0x48, 0x84, 0x67,
                                    0xAA, 0x8C, 0x44, 0xFA, 0x4C, 0xCA});
// Equal to none of the identifiers above, so its body has no layout to check.
const std::string kOther = std::string(16, '\x77');

// The size counts the object's own head of 24 bytes, 16 for the identifier and 8 for the size
// itself. A body of three bytes gives 27.
std::string object(const std::string& id, const std::string& body) {
    return id + le64(24 + body.size()) + body;
}

// The header object around `objects`; `count` as its object count.
std::string header(const std::string& objects, std::uint32_t count) {
    // The head takes 30 bytes: identifier 16, size 8, count 4 and the two closing bytes. The size
    // is right for what is passed in, while the count may be wrong.
    return kHeader + le64(30 + objects.size()) + le32(count) + "\x01\x02" + objects;
}

// Five text lengths, then `texts` bytes.
std::string contentDescription(std::uint16_t titleLength, std::size_t texts) {
    // Only the title has a length, so titleLength against texts decides whether the text fits: 4
    // in 4 does, 5 in 4 doesn't.
    return object(kContentDescription, le16(titleLength) + le16(0) + le16(0) + le16(0) + le16(0) +
                                           std::string(texts, 'T'));
}

// One record of an extended content description.
std::string record(std::uint16_t nameLength, std::size_t name, std::uint16_t valueLength,
                   std::size_t value) {
    // The length fields and the bytes that follow are set apart, so a record can claim a value of
    // 9 bytes and hold 2.
    return le16(nameLength) + std::string(name, 'n') + le16(0) + le16(valueLength) +
           std::string(value, 'v');
}

// One record of a metadata object.
std::string wideRecord(std::uint16_t nameLength, std::uint32_t valueLength, std::size_t rest) {
    // The value length has four bytes here, against two in record(). The fields take 12 bytes, and
    // `rest` covers name and value together: lengths 4 and 6 need 10.
    return le16(0) + le16(0) + le16(nameLength) + le16(0) + le32(valueLength) +
           std::string(rest, 'w');
}

// dataSize should equal nested.size(). It is passed separately so that a case can claim one byte
// more.
std::string headerExtension(const std::string& nested, std::uint32_t dataSize) {
    return object(kHeaderExtension, std::string(16, 'g') + le16(6) + le32(dataSize) + nested);
}

// The length is passed along because the bytes contain zeros and can't be measured as a C string.
bool fits(const std::string& bytes) {
    return AsfHeaderFits(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::uint64_t sizeOf(const std::string& bytes) {
    return AsfHeaderSize(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(AsfHeaderCheck, ObjectsAndRecordsMustFitInsideEachOther) {
    // This object has 48 bytes: 24 of head, 2 of count, 12 of fields and 10 of name and value. The
    // case with a value length of 60 holds just as many bytes, so metadata.size() is still the
    // right data size there and only the record is at fault.
    const std::string metadata = object(kMetadata, le16(1) + wideRecord(4, 6, 10));
    const struct {
        const char* name;
        std::string header;
        bool fits;
    } cases[] = {
        {"no objects", header("", 0), true},
        {"an object of no known kind", object(kOther, "xyz"), true},
        {"content description", header(contentDescription(4, 4), 1), true},
        {"content description text past its end", header(contentDescription(5, 4), 1), false},
        {"content description too short for its lengths",
         header(object(kContentDescription, le16(0)), 1), false},
        {"more objects counted than there are", header(contentDescription(4, 4), 2), false},
        {"object size below its own head", header(kOther + le64(10) + std::string(16, 'x'), 1),
         false},
        {"object size past the header", header(kOther + le64(500) + "x", 1), false},
        {"extended records",
         header(
             object(kExtendedContentDescription, le16(2) + record(4, 4, 2, 2) + record(2, 2, 0, 0)),
             1),
         true},
        {"extended record count past the records",
         header(object(kExtendedContentDescription, le16(3) + record(4, 4, 2, 2)), 1), false},
        {"extended value past the end",
         header(object(kExtendedContentDescription, le16(1) + record(4, 4, 9, 2)), 1), false},
        {"extended name past the end",
         header(object(kExtendedContentDescription, le16(1) + le16(40) + "nn"), 1), false},
        {"header extension with metadata", header(headerExtension(metadata, metadata.size()), 1),
         true},
        {"header extension data past its end",
         header(headerExtension(metadata, metadata.size() + 1), 1), false},
        {"metadata record past the end",
         header(
             headerExtension(object(kMetadata, le16(1) + wideRecord(4, 60, 10)), metadata.size()),
             1),
         false},
        {"nested object size past the data",
         header(headerExtension(kMetadata + le64(400) + le16(0), 26), 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Searching backwards from position 0 tests only the start of the string. Cases given as a
        // bare object are wrapped in a header here with a count of 1.
        const std::string bytes = c.header.rfind(kHeader, 0) == 0 ? c.header : header(c.header, 1);
        // The header's own size is right even in the cases that must fail, so a refusal comes from
        // what lies inside.
        EXPECT_EQ(sizeOf(bytes), bytes.size());
        EXPECT_EQ(fits(bytes), c.fits);
    }
}

TEST(AsfHeaderCheck, HeaderSizeAndItsStart) {
    const std::string good = header(contentDescription(4, 4), 1);
    std::string wrongGuid = good;
    // Changes one byte of the identifier and leaves the size intact.
    wrongGuid[3] = 'x';
    std::string smallSize = good;
    // The size field follows the 16 bytes of the identifier. 29 is one less than the head alone
    // takes.
    smallSize.replace(16, 8, le64(29));
    const struct {
        const char* name;
        std::string bytes;
        // Zero stands for no usable header. The first 30 bytes are enough for the full size, so a
        // reader can fetch them first and learn how much more to read.
        std::uint64_t size;
    } cases[] = {
        {"header object", good, good.size()},
        {"only its first 30 bytes", good.substr(0, 30), good.size()},
        {"fewer than 30 bytes", good.substr(0, 29), 0},
        {"another GUID", wrongGuid, 0},
        {"size below 30", smallSize, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sizeOf(c.bytes), c.size);
    }
    // A header is only checked whole: neither cut short nor with bytes after it.
    EXPECT_TRUE(fits(good));
    EXPECT_FALSE(fits(good.substr(0, good.size() - 1)));
    EXPECT_FALSE(fits(good + "x"));
    // The buffer is longer than the 29 bytes it claims, and the claim is below the smallest
    // header.
    EXPECT_FALSE(fits(smallSize));
}

TEST(AsfHeaderCheck, RealFilesPassAndAFuzzedOneDoesNot) {
    const struct {
        const char* fixture;
        bool fits;
    } cases[] = {
        {"wma/ffmpeg-chinese.wma", true},  {"wma/ffmpeg-description-fields.wma", true},
        {"wma/ffmpeg-no-title.wma", true}, {"wma/mutagen-cover.wma", true},
        {"wma/mutagen-typed.wma", true},   {"wma/fuzz-phantom-attributes.wma", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string file = cuiyu::test::readBytes(cuiyu::test::fixturePath(c.fixture));
        const std::uint64_t size = sizeOf(file);
        // More than 30 means that the header holds something after its head, so the check has
        // contents to go through.
        ASSERT_GT(size, 30u);
        // substr would quietly stop at the end of the file if the header claimed more than the
        // file has.
        ASSERT_LE(size, file.size());
        // Cut to the claimed size because the check refuses bytes after the header, and a file
        // goes on with its data. The last fixture passes both size checks above, so it is refused
        // for the contents of its header.
        EXPECT_EQ(fits(file.substr(0, size)), c.fits);
    }
}

}  // namespace
