// The held frame list: value conversions, name matching, text edits and picture blocks,
// without any file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tags/wma/WMATagLibrary.h"

using namespace cuiyu::wma;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes each unit low byte first and adds no terminator; a test that wants the stored NUL puts it
// in the text. U+9E1F becomes 1F 9E.
Bytes utf16le(std::u16string_view text) {
    Bytes bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

// Sets the type and raw bytes directly instead of through SetAsText, so a test can pair any type
// with any value, even one too short for it.
TWMATagFrame* addFrame(TWMATag& tag, const std::u16string& name, WMT_ATTR_DATATYPE format,
                       const Bytes& value) {
    TWMATagFrame* frame = tag.AddFrame(name);
    frame->Format = format;
    frame->Stream.Write(value.data(), value.size());
    // Puts the stream back at its start, so the later Position checks begin from a known place.
    frame->Stream.Seek(0);
    return frame;
}

// text is what GetAsText must return and number what GetAsInteger must return for the same bytes;
// string, binary, GUID and unknown frames all expect the number 0.
struct ConversionCase {
    const char* what;
    WMT_ATTR_DATATYPE format;
    Bytes value;
    std::u16string text;
    std::int64_t number;
};

TEST(WmaFrame, ValueConversions) {
    const Bytes guid(16, 0xAB);
    // Numbers are read low byte first: 01 02 00 00 is 1 + 2 * 256 = 513, and the single byte 10
    // counts as 16 with the missing bytes taken as 0. DWORD and WORD are unsigned, but a QWORD
    // goes into a signed 64-bit value, so 01 with the top bit set gives -2^63 + 1. The string
    // cases pass explicit lengths because a literal taken as a plain pointer would end at its
    // first NUL.
    const std::vector<ConversionCase> cases = {
        {"DWORD max reads unsigned",
         WMT_TYPE_DWORD,
         {0xFF, 0xFF, 0xFF, 0xFF},
         u"4294967295",
         4294967295},
        {"DWORD little-endian", WMT_TYPE_DWORD, {0x01, 0x02, 0x00, 0x00}, u"513", 513},
        {"BOOL false", WMT_TYPE_BOOL, {0, 0, 0, 0}, u"0", 0},
        {"BOOL true", WMT_TYPE_BOOL, {1, 0, 0, 0}, u"1", 1},
        {"WORD max reads unsigned", WMT_TYPE_WORD, {0xFF, 0xFF}, u"65535", 65535},
        {"QWORD top bit reads negative",
         WMT_TYPE_QWORD,
         {1, 0, 0, 0, 0, 0, 0, 0x80},
         u"-9223372036854775807",
         -9223372036854775807},
        {"QWORD", WMT_TYPE_QWORD, {0, 0, 0, 0, 1, 0, 0, 0}, u"4294967296", 4294967296},
        {"BINARY reads 0", WMT_TYPE_BINARY, {1, 2, 3}, u"0", 0},
        {"GUID reads 0", WMT_TYPE_GUID, guid, u"0", 0},
        {"UNKNOWN reads 0", WMT_TYPE_UNKNOWN, {5, 6, 7, 8}, u"0", 0},
        {"short DWORD reads what is there", WMT_TYPE_DWORD, {0x10}, u"16", 16},
        {"string skips NUL units", WMT_TYPE_STRING, utf16le(std::u16string(u"A\0B\0", 4)), u"AB",
         0},
        {"string ignores a lone last byte", WMT_TYPE_STRING, {'x', 0, 'y'}, u"x", 0},
        {"string in Chinese", WMT_TYPE_STRING, utf16le(std::u16string(u"画眉\0", 3)), u"画眉", 0},
        {"empty string", WMT_TYPE_STRING, {}, u"", 0},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.what);
        TWMATag tag;
        TWMATagFrame* frame = addFrame(tag, u"X", c.format, c.value);
        EXPECT_EQ(frame->GetAsText(), c.text);
        // Just the string case fixes where GetAsText leaves the stream; for the other types the
        // test leaves the position open.
        if (c.format == WMT_TYPE_STRING) {
            EXPECT_EQ(frame->Stream.Position(), 0u);
        }
        // Runs on the same frame after GetAsText, so the first conversion must not spoil the
        // second, for example by leaving the stream where the next read finds no bytes.
        EXPECT_EQ(frame->GetAsInteger(), c.number);
        // The frame is named X and asked for as x, so the lookup by name must give the same text
        // as the frame itself.
        EXPECT_EQ(tag.ReadFrameByNameAsText(u"x"), c.text);
        EXPECT_EQ(frame->Stream.Bytes(), c.value) << "reading changes nothing";
    }
}

TEST(WmaFrame, SetAsTextStoresNulTerminatedUtf16AndBecomesString) {
    struct Case {
        std::u16string text;
        Bytes stored;
    };
    // The stored text ends at the first NUL: A, NUL, B keeps just 41 00 and the terminator.
    // GetAsText differs, as it skips NUL units and reads on. Even an empty text stores two zero
    // bytes.
    const std::vector<Case> cases = {
        {u"", {0, 0}},
        {u"Ab", {'A', 0, 'b', 0, 0, 0}},
        {std::u16string(u"A\0B", 3), {'A', 0, 0, 0}},
        {u"鸟", {0x1F, 0x9E, 0, 0}},
    };
    for (const Case& c : cases) {
        TWMATag tag;
        // Starts from a four-byte number, so every case also shows that the old value is replaced
        // whole: the empty text must leave two bytes, with nothing of 1, 2, 3, 4 behind them.
        TWMATagFrame* frame = addFrame(tag, u"X", WMT_TYPE_DWORD, {1, 2, 3, 4});
        ASSERT_TRUE(frame->SetAsText(c.text));
        EXPECT_EQ(frame->Format, WMT_TYPE_STRING);
        EXPECT_EQ(frame->Stream.Bytes(), c.stored);
        EXPECT_EQ(frame->Stream.Position(), 0u);
    }
}

TEST(WmaFrame, NewFrameAndPlainTagAreEmpty) {
    TWMATag tag;
    EXPECT_TRUE(tag.Frames.empty());
    EXPECT_FALSE(tag.Loaded);
    EXPECT_TRUE(tag.FileName.empty());
    TWMATagFrame* frame = tag.AddFrame(u"New");
    ASSERT_NE(frame, nullptr);
    // The type stays unknown until a value is set, and a save leaves frames of that type out.
    EXPECT_EQ(frame->Format, WMT_TYPE_UNKNOWN);
    EXPECT_EQ(frame->Stream.Size(), 0u);
    EXPECT_EQ(frame->Parent, &tag);
    EXPECT_EQ(frame->Index, 0);
}

TEST(WmaTag, AddAndDeleteFramesKeepOrderAndRenumber) {
    TWMATag tag;
    for (const char16_t* name : {u"a", u"b", u"c", u"d"}) {
        tag.AddFrame(name);
    }
    // With four frames the valid indexes are 0 to 3, so -1 and 4 are the nearest values outside;
    // both are refused and remove nothing.
    EXPECT_FALSE(tag.DeleteFrame(-1));
    EXPECT_FALSE(tag.DeleteFrame(4));
    // Removing b moves c and d down one place, and their Index must follow, since callers pass
    // Index back to methods that take a list position.
    EXPECT_TRUE(tag.DeleteFrame(1));
    ASSERT_EQ(tag.Frames.size(), 3u);
    const std::u16string names[] = {u"a", u"c", u"d"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tag.Frames[i]->Name, names[i]);
        EXPECT_EQ(tag.Frames[i]->Index, static_cast<int>(i));
    }
    // Index is the place in the list, not a running number: d held 3 before the deletion, and e
    // gets 3 now.
    EXPECT_EQ(tag.AddFrame(u"e")->Index, 3);
    // Both are set by hand, as no load ran, so that Clear has something to reset besides the
    // frames.
    tag.FileName = u"x.wma";
    tag.Loaded = true;
    tag.Clear();
    EXPECT_TRUE(tag.Frames.empty());
    EXPECT_TRUE(tag.FileName.empty());
    EXPECT_FALSE(tag.Loaded);
}

TEST(WmaTag, NamesMatchWithoutRegardToCaseFirstFrameWins) {
    TWMATag tag;
    addFrame(tag, u"Title", WMT_TYPE_STRING, utf16le(std::u16string(u"first\0", 6)));
    // AddFrame does not look for an existing name, so two frames whose names differ just in case
    // can stand side by side.
    addFrame(tag, u"TITLE", WMT_TYPE_STRING, utf16le(std::u16string(u"second\0", 7)));
    addFrame(tag, u"Straße/Ärger", WMT_TYPE_STRING, utf16le(std::u16string(u"umlaut\0", 7)));
    struct Case {
        std::u16string name;
        std::u16string text;
    };
    // The whole name must match: an extra space or a missing letter finds nothing, and a name not
    // found reads as empty text. Case is matched beyond ASCII, so ä finds Ä, but ß does not match
    // SS, which would need one letter to equal two.
    const std::vector<Case> cases = {
        {u"title", u"first"},
        {u"TiTlE", u"first"},
        {u"Title ", u""},
        {u"Titl", u""},
        {u"", u""},
        {u"STRASSE/ÄRGER", u""},
        {u"straße/ärger", u"umlaut"},
        {u"Author", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tag.ReadFrameByNameAsText(c.name), c.text)
            << std::string(c.name.begin(), c.name.end());
    }
    // Changes the first match and leaves the second frame with the same name alone.
    tag.SetTextFrameText(u"title", u"changed");
    EXPECT_EQ(tag.Frames[0]->GetAsText(), u"changed");
    EXPECT_EQ(tag.Frames[1]->GetAsText(), u"second");
    // Removes one match, the first in the list, although TITLE is spelled exactly like the second.
    // That second frame then moves to index 0 and answers the next lookup.
    tag.SetTextFrameText(u"TITLE", u"");
    ASSERT_EQ(tag.Frames.size(), 2u);
    EXPECT_EQ(tag.Frames[0]->Name, u"TITLE");
    EXPECT_EQ(tag.ReadFrameByNameAsText(u"Title"), u"second");
}

TEST(WmaTag, SetTextFrameTextSetsAddsAndRemoves) {
    TWMATag tag;
    addFrame(tag, u"WM/TrackNumber", WMT_TYPE_DWORD, {7, 0, 0, 0});
    addFrame(tag, u"Author", WMT_TYPE_STRING, utf16le(std::u16string(u"old\0", 4)));

    tag.SetTextFrameText(u"wm/tracknumber", u"七");  // a number frame becomes a text frame
    EXPECT_EQ(tag.Frames[0]->Format, WMT_TYPE_STRING);
    EXPECT_EQ(tag.ReadFrameByNameAsText(u"WM/TrackNumber"), u"七");

    tag.SetTextFrameText(g_wszWMAlbumTitle, u"翠羽整理");  // missing: added at the end
    ASSERT_EQ(tag.Frames.size(), 3u);
    EXPECT_EQ(tag.Frames[2]->Name, g_wszWMAlbumTitle);
    EXPECT_EQ(tag.Frames[2]->Index, 2);
    EXPECT_EQ(tag.ReadFrameByNameAsText(g_wszWMAlbumTitle), u"翠羽整理");

    tag.SetTextFrameText(g_wszWMTitle, u"");  // empty text, no match: nothing happens
    EXPECT_EQ(tag.Frames.size(), 3u);
    tag.SetTextFrameText(u"AUTHOR", u"");  // empty text removes
    ASSERT_EQ(tag.Frames.size(), 2u);
    EXPECT_EQ(tag.ReadFrameByNameAsText(g_wszWMAuthor), u"");
    // The album title frame stood at 2 and moved down when Author was removed.
    EXPECT_EQ(tag.Frames[1]->Index, 1);
}

// Builds the 17-byte header followed by the MIME type, the description and the picture data. Bytes
// 0-3, 5-8 and 13-16 are the addresses of those three parts in that order, byte 4 is the picture
// type and bytes 9-12 are the data length.
Bytes pictureBlock(std::uint8_t type, std::u16string_view mime, std::u16string_view description,
                   const Bytes& data) {
    Bytes block(17, 0xEE);  // address fields: never looked at
    block[4] = type;
    // The length goes low byte first, so five data bytes give 05 00 00 00.
    for (int i = 0; i < 4; ++i) {
        block[9 + i] = static_cast<std::uint8_t>(data.size() >> (8 * i));
    }
    // Each text ends with a NUL unit. With the addresses ignored, that NUL is what tells a reader
    // where the next part starts.
    for (std::u16string_view text : {mime, description}) {
        const Bytes units = utf16le(text);
        block.insert(block.end(), units.begin(), units.end());
        block.push_back(0);
        block.push_back(0);
    }
    block.insert(block.end(), data.begin(), data.end());
    return block;
}

TEST(WmaPicture, ReadsAndRelaysABlockWithoutFollowingAddresses) {
    TWMATag tag;
    const Bytes data = {0xFF, 0xD8, 0xFF, 0x00, 0x01};
    addFrame(tag, g_wszWMPicture, WMT_TYPE_BINARY, pictureBlock(3, u"image/jpeg", u"封面", data));

    TWMAMemoryStream picture;
    // Filled beforehand, so the checks below show that both texts are replaced and not appended
    // to.
    std::u16string mime = u"stale";
    std::u16string description = u"stale";
    std::uint8_t type = 0;
    ASSERT_TRUE(tag.GetCoverArtFromFrame(0, picture, mime, type, description));
    EXPECT_EQ(picture.Bytes(), data);
    EXPECT_EQ(picture.Position(), 0u);
    EXPECT_EQ(mime, u"image/jpeg");
    EXPECT_EQ(description, u"封面");
    EXPECT_EQ(type, 3);

    // Rewrites the block inside the frame: type, length, texts and data stay, while the filler in
    // the address fields gives way to offsets.
    ASSERT_TRUE(tag.ValidatePictureFrame(0));
    const Bytes& block = tag.Frames[0]->Stream.Bytes();
    // The MIME type is 10 units plus NUL, 22 bytes, and the description 2 units plus NUL, 6 bytes.
    // With the header and 5 data bytes the block has 50 bytes, its description at 39 and its data
    // at 45.
    ASSERT_EQ(block.size(), 17u + 2 * 11 + 2 * 3 + data.size());
    EXPECT_EQ(Bytes(block.begin() + 4, block.begin() + 5), Bytes{3});
    EXPECT_EQ(Bytes(block.begin() + 9, block.begin() + 13), (Bytes{5, 0, 0, 0}));
    EXPECT_EQ(Bytes(block.end() - 5, block.end()), data);
    // The address fields hold the parts' offsets within the block.
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 4), (Bytes{17, 0, 0, 0}));
    EXPECT_EQ(Bytes(block.begin() + 5, block.begin() + 9), (Bytes{17 + 22, 0, 0, 0}));
    EXPECT_EQ(Bytes(block.begin() + 13, block.begin() + 17), (Bytes{17 + 22 + 6, 0, 0, 0}));
}

TEST(WmaPicture, UnreadableBlocksAreLeftAsTheyAre) {
    const Bytes data = {1, 2, 3, 4};
    Bytes tooLongData = pictureBlock(3, u"image/png", u"", data);
    tooLongData[9] = 5;  // one byte more than the block holds
    // Cutting to four bytes after the header leaves just "im", so the search for the NUL runs into
    // the end of the block.
    Bytes unterminatedMime = pictureBlock(3, u"image/png", u"", {});
    unterminatedMime.resize(17 + 4);
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"shorter than the header", {1, 2, 3, 4, 5}},
        {"data length past the end", tooLongData},
        {"MIME type without its NUL", unterminatedMime},
        {"empty", {}},
    };
    for (const auto& [what, block] : cases) {
        SCOPED_TRACE(what);
        TWMATag tag;
        addFrame(tag, g_wszWMPicture, WMT_TYPE_BINARY, block);
        TWMAMemoryStream picture;
        std::u16string mime, description;
        std::uint8_t type = 0;
        EXPECT_FALSE(tag.GetCoverArtFromFrame(0, picture, mime, type, description));
        EXPECT_TRUE(mime.empty());
        EXPECT_FALSE(tag.ValidatePictureFrame(0));
        // A refused block must not be half rewritten, because a save still writes it out as it
        // stands.
        EXPECT_EQ(tag.Frames[0]->Stream.Bytes(), block);
    }
    TWMATag tag;
    // The block itself is well formed here, so the refusal comes from the frame's type alone.
    addFrame(tag, g_wszWMPicture, WMT_TYPE_STRING, pictureBlock(3, u"image/png", u"", data));
    EXPECT_FALSE(tag.ValidatePictureFrame(0)) << "only binary frames are pictures";
    EXPECT_FALSE(tag.ValidatePictureFrame(1));
    EXPECT_FALSE(tag.ValidatePictureFrame(-1));
}

TEST(WmaPicture, SetCoverArtFrameWritesTheLayoutAndAcceptsTheFramesOwnStream) {
    TWMATag tag;
    // Starts with the wrong type and a junk value, both of which SetCoverArtFrame must replace.
    TWMATagFrame* frame = addFrame(tag, g_wszWMPicture, WMT_TYPE_STRING, {9, 9, 9});
    TWMAMemoryStream data;
    const Bytes bytes = {10, 20, 30};
    // There is no Seek(0) after this write: the whole stream is expected as the picture, wherever
    // its position stands.
    data.Write(bytes.data(), bytes.size());
    EXPECT_FALSE(tag.SetCoverArtFrame(1, data, u"image/png", 3, u""));
    ASSERT_TRUE(tag.SetCoverArtFrame(0, data, u"image/png", 3, u"d"));
    EXPECT_EQ(frame->Format, WMT_TYPE_BINARY);
    Bytes expected = pictureBlock(3, u"image/png", u"d", bytes);
    // "image/png" with its NUL takes 20 bytes, so the description starts at 37, and "d" with its
    // NUL takes 4, so the data starts at 41. These offsets fit in one byte, which is why the other
    // three bytes of each address are 0.
    for (auto [at, value] : {std::pair{0, 17}, std::pair{5, 17 + 20}, std::pair{13, 17 + 20 + 4}}) {
        expected[at] = static_cast<std::uint8_t>(value);
        expected[at + 1] = expected[at + 2] = expected[at + 3] = 0;
    }
    EXPECT_EQ(frame->Stream.Bytes(), expected);

    // The frame's own stream as the picture: the block becomes the picture of a new block.
    const Bytes old = frame->Stream.Bytes();
    // Source and target are the same stream, so the picture bytes have to be taken before the
    // frame's value is overwritten; otherwise the old block would be lost.
    ASSERT_TRUE(tag.SetCoverArtFrame(0, frame->Stream, u"x", 1, u""));
    EXPECT_EQ(Bytes(frame->Stream.Bytes().end() - static_cast<long>(old.size()),
                    frame->Stream.Bytes().end()),
              old);
}

}  // namespace
