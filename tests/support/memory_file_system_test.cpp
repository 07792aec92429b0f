// The in-memory FAT model: where each driver's rule puts a new entry, the file-service
// contract every FileSystem keeps, and the tag units giving the same bytes on it as on disk.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>

#include "platform/Text.h"
#include "tags/apev2/APEv2Library.h"
#include "tags/id3v1/ID3v1Library.h"
#include "tags/id3v2/ID3v2Library.h"
#include "tests/support/ByteHelpers.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/TempDir.h"

namespace cuiyu::test {
namespace {

using apev2::RemoveAPEv2FromFile;
using id3v1::ID3v1RemoveTag;
using id3v1::TID3v1Tag;
using id3v2::ID3v2RemoveTag;
using Names = std::vector<std::u16string>;

// Names of 2, 3 and 4 slots beside the one-slot upper-case 8.3 names.
constexpr char16_t kThreeSlots[] = u"longer-name-x.mp3";  // 17 units

// A name that is already a valid upper-case 8.3 name needs its short slot alone. Any other name
// adds one slot for each 13 units begun: 13 units give 1 + 1 = 2 slots, 14 give 1 + 2 = 3, and 27
// give 1 + 3 = 4.
TEST(MemoryFileSystemSlots, EachNameTakesAShortSlotAndOnePer13LongNameUnits) {
    // The one-slot names stand beside near misses that need a long name: a lower-case letter, a
    // plus sign, a space, a four-letter extension, nine letters before the dot, a leading dot, or
    // letters beyond ASCII. The longer names sit near the 13-unit steps, at 13, 14, 25 and 27
    // units.
    const std::vector<std::pair<std::u16string, int>> cases = {
        {u"README.TXT", 1},
        {u"P0001.TMP", 1},
        {u"NODOT", 1},
        {u"A-B_C~1.$$$", 1},
        {u"a.mp3", 2},
        {u"A.mp3", 2},
        {u"A+B.MP3", 2},
        {u"A B.MP3", 2},
        {u"A.MPEG", 2},
        {u"ABCDEFGHI.MP3", 2},
        {u".HIDDEN", 2},
        {u"竹鸡.mp3", 2},
        {u"abcdefghi.mp3", 2},
        {u"abcdefghij.mp3", 3},
        {u"abcdefghijklmnopqrstu.mp3", 3},
        {kThreeSlots, 3},
        {u"abcdefghijklmnopqrstuvw.mp3", 4},
    };
    for (const auto& [name, slots] : cases) {
        EXPECT_EQ(fatSlotsFor(name), slots) << toUtf8(name);
    }
}

// One placement case: steps run in a folder, then its order and slots are compared.
// Steps: "+name" makes a file, "-name" deletes one, "old>new" renames; a leading "!" expects
// the step to fail for want of room (ENOSPC) and to change nothing.
struct PlacementCase {
    const char* what;
    Placement rule;
    // With 8, four two-slot names fill a cluster exactly, so a fifth must either reuse a gap or
    // grow the folder by 8 more slots.
    int clusterSlots;  // AppendThenReuse; 0: the default
    // Stands for a root folder of fixed size. With 6, three two-slot names leave no room, and the
    // folder can't grow to make any.
    int slotLimit;     // 0: none
    // Must end with a slash, because runStep puts the names of the steps straight behind it.
    std::u16string folder;
    Names steps;
    // The names expected both from order() and from listFolder(), so a rule whose listing differs
    // from its slot order needs a test of its own.
    Names order;
    // The expected slotMap() text: name[n] is an entry of n slots, an underscore one freed slot,
    // and a tilde the never-used tail, with its length under AppendThenReuse. A bar marks a
    // cluster boundary between entries, and a subfolder begins with its two dot entries, which
    // take a slot each.
    std::string slots;
};

// Runs one step and returns what the file system answered, leaving its error code for the caller
// to read. The step must not be empty, and a leading "!" has to be gone by now, since it would be
// taken here for part of a file name.
bool runStep(MemoryFileSystem& files, const std::u16string& folder, std::u16string step) {
    const auto path = [&folder](std::u16string_view name) { return folder + std::u16string(name); };
    if (step.front() == u'+') {
        // The stream is a temporary that closes as the statement ends. If it stayed open, a later
        // delete or rename of the same file would fail with EBUSY.
        return files.openFile(path(step.substr(1)), OpenMode::CreateNew) != nullptr;
    }
    if (step.front() == u'-') {
        return files.deleteFile(path(step.substr(1)));
    }
    // A step with neither sign must hold a ">", which splits it into the old and the new name.
    const auto arrow = step.find(u'>');
    return files.moveFile(path(step.substr(0, arrow)), path(step.substr(arrow + 1)));
}

// Runs each case on a fresh file system and compares three views of the folder. For a rename under
// first fit, take a, b and c in slots 0-1, 2-3 and 4-5: x.mp3 goes to 6-7 because a.mp3 still
// holds 0-1, then y.mp3 takes the freed 0-1 and b.mp3 leaves 2-3 as a gap. That gives y, gap, c,
// x.
TEST(MemoryFileSystemPlacement, EachRulePutsNewEntriesWhereItsDriverDoes) {
    // Three slots don't fit the gap that one deleted two-slot name leaves, so this step shows
    // whether a rule passes such a gap over, joins neighbouring gaps or grows the folder.
    const std::u16string addLong = std::u16string(u"+") + kThreeSlots;
    // clang-format off
    const std::vector<PlacementCase> cases = {
        {"first fit: a deletion's gap takes the next name that fits",
         Placement::FirstFit, 0, 0, u"/card/",
         {u"+a.mp3", u"+b.mp3", u"+c.mp3", u"-b.mp3", u"+d.mp3"},
         {u"a.mp3", u"d.mp3", u"c.mp3"},
         "a.mp3[2] d.mp3[2] c.mp3[2] ~"},
        {"first fit: a gap too short is passed over",
         Placement::FirstFit, 0, 0, u"/card/",
         {u"+a.mp3", u"+b.mp3", u"+c.mp3", u"-b.mp3", addLong},
         {u"a.mp3", u"c.mp3", kThreeSlots},
         "a.mp3[2] _ _ c.mp3[2] longer-name-x.mp3[3] ~"},
        {"first fit: neighbouring gaps make one run",
         Placement::FirstFit, 0, 0, u"/card/",
         {u"+a.mp3", u"+b.mp3", u"+c.mp3", u"+d.mp3", u"-b.mp3", u"-c.mp3", addLong},
         {u"a.mp3", kThreeSlots, u"d.mp3"},
         "a.mp3[2] longer-name-x.mp3[3] _ d.mp3[2] ~"},
        {"first fit: an upper-case 8.3 name fits a one-slot gap",
         Placement::FirstFit, 0, 0, u"/card/",
         {u"+A.MP3", u"+b.mp3", u"-A.MP3", u"+c.mp3", u"+D.MP3"},
         {u"D.MP3", u"b.mp3", u"c.mp3"},
         "D.MP3[1] b.mp3[2] c.mp3[2] ~"},
        {"first fit: a rename places the new entry before the old one goes",
         Placement::FirstFit, 0, 0, u"/card/",
         {u"+a.mp3", u"+b.mp3", u"+c.mp3", u"a.mp3>x.mp3", u"b.mp3>y.mp3"},
         {u"y.mp3", u"c.mp3", u"x.mp3"},
         "y.mp3[2] _ _ c.mp3[2] x.mp3[2] ~"},
        {"first fit: a subfolder starts with its dot entries",
         Placement::FirstFit, 0, 0, u"/card/sub/",
         {u"+README.TXT", u"+a.mp3"},
         {u"README.TXT", u"a.mp3"},
         ". .. README.TXT[1] a.mp3[2] ~"},
        {"first fit: a full folder refuses new entries and renames",
         Placement::FirstFit, 0, 6, u"/card/",
         {u"+a.mp3", u"+b.mp3", u"+c.mp3", u"!+D.MP3", u"!a.mp3>x.mp3", u"-b.mp3", u"+d.mp3"},
         {u"a.mp3", u"d.mp3", u"c.mp3"},
         "a.mp3[2] d.mp3[2] c.mp3[2]"},
        {"append then reuse: gaps stay while the cluster has a never-used tail",
         Placement::AppendThenReuse, 0, 0, u"/card/",
         {u"+a.mp3", u"+b.mp3", u"+c.mp3", u"-b.mp3", u"+d.mp3"},
         {u"a.mp3", u"c.mp3", u"d.mp3"},
         "a.mp3[2] _ _ c.mp3[2] d.mp3[2] ~8"},
        {"append then reuse: a full cluster reuses the earliest gap long enough",
         Placement::AppendThenReuse, 8, 0, u"/card/",
         {u"+a.mp3", u"+b.mp3", u"+c.mp3", u"+d.mp3", u"-a.mp3", u"-c.mp3", u"+e.mp3"},
         {u"e.mp3", u"b.mp3", u"d.mp3"},
         "e.mp3[2] b.mp3[2] _ _ d.mp3[2]"},
        {"append then reuse: no gap long enough grows the folder, whose new tail comes first",
         Placement::AppendThenReuse, 8, 0, u"/card/",
         {u"+a.mp3", u"+b.mp3", u"+c.mp3", u"+d.mp3", u"-b.mp3", addLong, u"+e.mp3"},
         {u"a.mp3", u"c.mp3", u"d.mp3", kThreeSlots, u"e.mp3"},
         "a.mp3[2] _ _ c.mp3[2] d.mp3[2] | longer-name-x.mp3[3] e.mp3[2] ~3"},
        {"append then reuse: an entry may begin in the tail of the old cluster",
         Placement::AppendThenReuse, 8, 0, u"/card/",
         {u"+a.mp3", u"+b.mp3", u"+c.mp3", u"+D.MP3", addLong},
         {u"a.mp3", u"b.mp3", u"c.mp3", u"D.MP3", kThreeSlots},
         "a.mp3[2] b.mp3[2] c.mp3[2] D.MP3[1] longer-name-x.mp3[3] ~6"},
        {"append then reuse: a rename within the folder goes to the tail",
         Placement::AppendThenReuse, 0, 0, u"/card/sub/",
         {u"+a.mp3", u"+b.mp3", u"a.mp3>A.MP3", u"+c.mp3"},
         {u"b.mp3", u"A.MP3", u"c.mp3"},
         ". .. _ _ b.mp3[2] A.MP3[1] c.mp3[2] ~7"},
        {"append then reuse: a fixed root reuses gaps once full, then refuses",
         Placement::AppendThenReuse, 0, 6, u"/card/",
         {u"+a.mp3", u"+b.mp3", u"+c.mp3", u"-a.mp3", u"+D.MP3", u"!+e.mp3", u"+F.MP3"},
         {u"D.MP3", u"F.MP3", u"b.mp3", u"c.mp3"},
         "D.MP3[1] F.MP3[1] b.mp3[2] c.mp3[2]"},
        {"append only: a freed slot is never used again",
         Placement::AppendOnly, 0, 0, u"/card/",
         {u"+a.mp3", u"+b.mp3", u"+c.mp3", u"-b.mp3", u"+D.MP3"},
         {u"a.mp3", u"c.mp3", u"D.MP3"},
         "a.mp3[2] _ _ c.mp3[2] D.MP3[1] ~"},
        {"append only: a fixed root whose slots were all used once is full",
         Placement::AppendOnly, 0, 6, u"/card/",
         {u"+a.mp3", u"+b.mp3", u"+c.mp3", u"-a.mp3", u"!+D.MP3", u"!b.mp3>B.MP3"},
         {u"b.mp3", u"c.mp3"},
         "_ _ b.mp3[2] c.mp3[2]"},
        {"rename in place: a name of no more slots keeps its place, a longer one moves",
         Placement::RenameInPlace, 0, 0, u"/card/",
         {u"+a.mp3", u"+b.mp3", u"+c.mp3", u"a.mp3>X.MP3", u"b.mp3>" + std::u16string(kThreeSlots)},
         {u"X.MP3", u"c.mp3", kThreeSlots},
         "X.MP3[1] _ _ _ c.mp3[2] longer-name-x.mp3[3] ~"},
        {"rename in place: a full fixed root still takes a rename that fits",
         Placement::RenameInPlace, 0, 4, u"/card/",
         {u"+a.mp3", u"+b.mp3", u"b.mp3>d.mp3", u"!a.mp3>" + std::u16string(kThreeSlots)},
         {u"a.mp3", u"d.mp3"},
         "a.mp3[2] d.mp3[2]"},
        {"newest first: a listing gives the newest entry first, renames count as new",
         Placement::NewestFirst, 0, 0, u"/card/",
         {u"+a.mp3", u"+b.mp3", u"+c.mp3", u"-b.mp3", u"+d.mp3", u"a.mp3>x.mp3"},
         {u"x.mp3", u"d.mp3", u"c.mp3"},
         "x.mp3[2] d.mp3[2] c.mp3[2]"},
        {"newest first: the slot limit still holds",
         Placement::NewestFirst, 0, 6, u"/card/",
         {u"+a.mp3", u"+b.mp3", u"+c.mp3", u"!+d.mp3"},
         {u"c.mp3", u"b.mp3", u"a.mp3"},
         "c.mp3[2] b.mp3[2] a.mp3[2]"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new instance for each case, so that no gaps, limits or cluster size carry over from
        // the one before.
        MemoryFileSystem files(c.rule);
        // Left alone, the cluster has 16 slots: in the first AppendThenReuse case three entries
        // and a two-slot gap use 8, and the map ends in ~8.
        if (c.clusterSlots > 0) {
            files.setSlotsPerCluster(c.clusterSlots);
        }
        files.addFolder(c.folder);
        // The limit belongs to one folder, so it is set once that folder is there and before the
        // first step takes a slot.
        if (c.slotLimit > 0) {
            files.setSlotLimit(c.folder, c.slotLimit);
        }
        // The step is copied because a "!" is cut off below, while the table itself is const.
        for (auto step : c.steps) {
            const bool mustFail = step.front() == u'!';
            if (mustFail) {
                step.erase(0, 1);
                // Kept for the comparison after the failure. A rename that finds no room must
                // leave the old entry where it was, not drop it first.
                const Names before = files.order(c.folder);
                EXPECT_FALSE(runStep(files, c.folder, step)) << toUtf8(step);
                EXPECT_EQ(files.lastError(), ENOSPC) << toUtf8(step);
                EXPECT_EQ(files.order(c.folder), before) << toUtf8(step);
            } else {
                // Stops the test at the first unexpected failure, since the later steps and the
                // expected map build on this one. The remaining cases are then not run either.
                ASSERT_TRUE(runStep(files, c.folder, step))
                    << toUtf8(step) << ": " << toUtf8(files.errorText(files.lastError()));
            }
        }
        EXPECT_EQ(files.order(c.folder), c.order);
        // The order alone can't tell a reused gap from a skipped one. The map also shows the freed
        // slots, the tail and the size of each entry.
        EXPECT_EQ(files.slotMap(c.folder), c.slots);
        Names listed;
        const auto entries = files.listFolder(c.folder);
        ASSERT_TRUE(entries.has_value());
        for (const auto& entry : *entries) {
            listed.push_back(entry.name);
        }
        // The listing must agree with order(). For NewestFirst both give the newest entry first,
        // and for the other rules of this table both follow the slots.
        EXPECT_EQ(listed, c.order);
    }
}

TEST(MemoryFileSystemPlacement, ANewestFirstListingOverFirstFitHidesTheSlotOrder) {
    MemoryFileSystem files(Placement::NewestFirstListing);
    files.addFolder(u"/card/");
    for (const auto* step :
         {u"+a.mp3", u"+b.mp3", u"+c.mp3", u"-a.mp3", u"+d.mp3", u"b.mp3>e.mp3"}) {
        ASSERT_TRUE(runStep(files, u"/card/", step)) << toUtf8(step);
    }
    EXPECT_EQ(files.order(u"/card"), (Names{u"d.mp3", u"c.mp3", u"e.mp3"}));  // first fit
    EXPECT_EQ(files.slotMap(u"/card"), "d.mp3[2] _ _ c.mp3[2] e.mp3[2] ~");
    Names listed;
    const auto entries = files.listFolder(u"/card");
    ASSERT_TRUE(entries.has_value());
    for (const auto& entry : *entries) {
        listed.push_back(entry.name);
    }
    // By age the entries are c, d, e, the rename counting as the making of e.mp3, so the listing
    // is that sequence reversed.
    EXPECT_EQ(listed, (Names{u"e.mp3", u"d.mp3", u"c.mp3"}));
}

// ASCII letters match in either case under both settings, so the change from mp3 to MP3 makes no
// difference here and only the first letter decides the result. The test runs once for each
// setting.
TEST(MemoryFileSystemNames, LettersBeyondAsciiMatchInEitherCaseOnlyWhereTheCardSaysSo) {
    for (const bool folds : {false, true}) {
        SCOPED_TRACE(folds ? "Windows' up-case table" : "ASCII only");
        MemoryFileSystem files;
        files.setFoldsBeyondAscii(folds);
        files.addFile(u"/card/Äpfel.mp3", "a");
        files.addFile(u"/card/ПТИЦА.wav", "b");
        EXPECT_EQ(files.exists(u"/card/äpfel.MP3"), folds);
        EXPECT_EQ(files.exists(u"/card/птица.wav"), folds);
        // With folding, the target is the same name as Äpfel.mp3, and a move never replaces, so it
        // is refused. Without folding, the two names are distinct and the move succeeds.
        EXPECT_EQ(files.moveFile(u"/card/ПТИЦА.wav", u"/card/äPFEL.mp3"), !folds);
        // Follows from the move above: the source is still there only where the move was refused.
        EXPECT_EQ(files.exists(u"/card/ПТИЦА.wav"), folds);
    }
}

// exfat-fuse: the slots are taken first fit, but the driver lists what it made since the mount
// first, newest first, ahead of what it read at mount; a fresh mount lists the slots' order.
TEST(MemoryFileSystemPlacement, ListedNewestFirstListsTheSlotsOrderOnlyAfterARemount) {
    // The expected lists come from two facts per entry: its slot, and whether it was made before
    // or after the last remount.
    MemoryFileSystem files(Placement::FirstFitListedNewestFirst);
    files.addFolder(u"/card/");
    // Lists afresh on each call, so the same helper serves before and after a remount. A failed
    // listing throws from value() instead of being taken for an empty folder.
    const auto listed = [&files] {
        Names names;
        const auto entries = files.listFolder(u"/card/");
        for (const auto& entry : entries.value()) {
            names.push_back(entry.name);
        }
        return names;
    };
    for (const std::u16string step : {u"+a.mp3", u"+b.mp3", u"+c.mp3", u"+d.mp3", u"-b.mp3"}) {
        ASSERT_TRUE(runStep(files, u"/card/", step)) << toUtf8(step);
    }
    // All three were made since the mount, so they come newest first, although a.mp3 holds the
    // lowest slots.
    EXPECT_EQ(listed(), (Names{u"d.mp3", u"c.mp3", u"a.mp3"}));
    files.remount();
    EXPECT_EQ(listed(), (Names{u"a.mp3", u"c.mp3", u"d.mp3"}));
    // The gap of b.mp3 takes e.mp3. The rename finds no gap left and puts x.mp3 at the end, which
    // frees the first two slots for f.mp3.
    for (const std::u16string step : {u"+e.mp3", u"a.mp3>x.mp3", u"+f.mp3"}) {
        ASSERT_TRUE(runStep(files, u"/card/", step)) << toUtf8(step);
    }
    // First the entries made since the remount, newest first: f, x, e. Then those read at the
    // remount, in slot order: c, d. The entry a.mp3 is gone with its rename.
    EXPECT_EQ(listed(), (Names{u"f.mp3", u"x.mp3", u"e.mp3", u"c.mp3", u"d.mp3"}));
    EXPECT_EQ(files.order(u"/card/"), (Names{u"f.mp3", u"e.mp3", u"c.mp3", u"d.mp3", u"x.mp3"}));
    EXPECT_EQ(files.slotMap(u"/card/"), "f.mp3[2] e.mp3[2] c.mp3[2] d.mp3[2] x.mp3[2] ~");
    files.remount();
    EXPECT_EQ(listed(), files.order(u"/card/"));
    EXPECT_EQ(files.volumeFormat(u"/card/"), VolumeFormat::Fat);  // the disk's own format

    // The reported format depends on the placement rule unless a test sets it: a file system made
    // with NewestFirst doesn't report itself as FAT.
    MemoryFileSystem tmpfs(Placement::NewestFirst);
    tmpfs.addFolder(u"/tmp/");
    EXPECT_EQ(tmpfs.volumeFormat(u"/tmp/"), VolumeFormat::Other);
}

// A card built with the helpers, for the contract tests.
class MemoryFileSystemTest : public ::testing::Test {
  protected:
    // Runs before each test of the fixture, so each starts with the same card. The four entries
    // take two slots each, in the order they are added here, and tests below rely on that order.
    // The folder /card comes into being with its first file.
    void SetUp() override {
        files.addFile(u"/card/a.mp3", "alpha");
        files.addFile(u"/card/b.mp3", "bravo");
        files.addFile(u"/card/locked.mp3", "locked", {.readOnly = true});
        files.addFolder(u"/card/empty");
    }

    MemoryFileSystem files;
};

TEST_F(MemoryFileSystemTest, MoveNeverReplacesButMayChangeTheLetterCase) {
    EXPECT_FALSE(files.moveFile(u"/card/a.mp3", u"/card/b.mp3"));
    EXPECT_EQ(files.lastError(), EEXIST);
    // Names match without regard to case, so this is the existing b.mp3 again and not a free name.
    EXPECT_FALSE(files.moveFile(u"/card/a.mp3", u"/card/B.MP3"));
    EXPECT_EQ(files.lastError(), EEXIST);
    // A folder occupies a name just as a file does. The move doesn't put the file inside it.
    EXPECT_FALSE(files.moveFile(u"/card/a.mp3", u"/card/empty"));
    EXPECT_EQ(files.lastError(), EEXIST);
    EXPECT_EQ(files.bytes(u"/card/a.mp3"), "alpha");
    EXPECT_EQ(files.bytes(u"/card/b.mp3"), "bravo");

    EXPECT_FALSE(files.moveFile(u"/card/gone.mp3", u"/card/c.mp3"));
    EXPECT_EQ(files.lastError(), ENOENT);
    EXPECT_FALSE(files.moveFile(u"/card/a.mp3", u"/card/nowhere/a.mp3"));
    EXPECT_EQ(files.lastError(), ENOENT);
    // Each top-level folder counts as a volume of its own, so a move from /card to /other fails
    // like a rename across devices. Moves between folders below /card work.
    files.addFolder(u"/other");
    EXPECT_FALSE(files.moveFile(u"/card/a.mp3", u"/other/a.mp3"));
    EXPECT_EQ(files.lastError(), EXDEV);
    // A question mark is not allowed in a FAT name.
    EXPECT_FALSE(files.moveFile(u"/card/a.mp3", u"/card/a?.mp3"));
    EXPECT_EQ(files.lastError(), EINVAL);

    // The target name matches only the source itself, so this is no collision. The new entry is
    // placed while the old one still holds its slots, which is why A.Mp3 ends up last.
    ASSERT_TRUE(files.moveFile(u"/card/A.MP3", u"/card/A.Mp3"));
    EXPECT_EQ(files.order(u"/card"), (Names{u"b.mp3", u"locked.mp3", u"empty", u"A.Mp3"}));
    ASSERT_TRUE(files.moveFile(u"/card/a.mp3", u"/card/empty/a.mp3"));
    EXPECT_EQ(files.bytes(u"/card/empty/A.MP3"), "alpha");
    EXPECT_FALSE(files.exists(u"/card/a.mp3"));
}

// The refused calls come first, so that the content of a.mp3 shows they emptied nothing.
TEST_F(MemoryFileSystemTest, CreateNewRefusesAnExistingNameAndCreateEmptiesIt) {
    EXPECT_EQ(files.openFile(u"/card/A.MP3", OpenMode::CreateNew), nullptr);
    EXPECT_EQ(files.lastError(), EEXIST);
    EXPECT_EQ(files.openFile(u"/card/empty", OpenMode::Create), nullptr);
    EXPECT_EQ(files.lastError(), EISDIR);
    EXPECT_EQ(files.openFile(u"/card/none.mp3", OpenMode::Read), nullptr);
    EXPECT_EQ(files.lastError(), ENOENT);
    // Create makes a missing file but not the missing folder above it.
    EXPECT_EQ(files.openFile(u"/card/none/x.mp3", OpenMode::Create), nullptr);
    EXPECT_EQ(files.lastError(), ENOENT);
    EXPECT_EQ(files.bytes(u"/card/a.mp3"), "alpha");

    // The file is found under another letter case. It loses its bytes but keeps its entry, so both
    // the old spelling a.mp3 and its first place in the order remain.
    ASSERT_NE(files.openFile(u"/card/a.MP3", OpenMode::Create), nullptr);
    EXPECT_EQ(files.bytes(u"/card/a.mp3"), "");
    EXPECT_EQ(files.order(u"/card"), (Names{u"a.mp3", u"b.mp3", u"locked.mp3", u"empty"}));
    ASSERT_NE(files.openFile(u"/card/new.mp3", OpenMode::CreateNew), nullptr);
    EXPECT_TRUE(files.fileExists(u"/card/NEW.mp3"));
    // The two queries tell the kinds apart: a folder is no file. folderExists also takes a closing
    // slash and any letter case.
    EXPECT_FALSE(files.fileExists(u"/card/empty"));
    EXPECT_TRUE(files.folderExists(u"/card/EMPTY/"));
}

TEST_F(MemoryFileSystemTest, ReadOnlyFilesRefuseEveryChange) {
    // The calls are wrapped in functions so that the loop can make each one and read its error
    // code straight afterwards, before another call changes it.
    const std::vector<std::pair<const char*, std::function<bool()>>> changes = {
        {"delete", [&] { return files.deleteFile(u"/card/locked.mp3"); }},
        {"replace", [&] { return files.replaceFile(u"/card/a.mp3", u"/card/locked.mp3"); }},
        {"open read-write",
         [&] { return files.openFile(u"/card/locked.mp3", OpenMode::ReadWrite) != nullptr; }},
        {"open create",
         [&] { return files.openFile(u"/card/locked.mp3", OpenMode::Create) != nullptr; }},
    };
    for (const auto& [what, change] : changes) {
        EXPECT_FALSE(change()) << what;
        EXPECT_EQ(files.lastError(), EACCES) << what;
        EXPECT_EQ(files.bytes(u"/card/locked.mp3"), "locked") << what;
        // The refused replace must not have used up its source.
        EXPECT_TRUE(files.fileExists(u"/card/a.mp3")) << what;
    }
    EXPECT_NE(files.openFile(u"/card/locked.mp3", OpenMode::Read), nullptr);
    // FAT lets a read-only file be renamed, and copyAttributes passes the attribute on.
    EXPECT_TRUE(files.moveFile(u"/card/locked.mp3", u"/card/still-locked.mp3"));
    EXPECT_TRUE(files.copyAttributes(u"/card/still-locked.mp3", u"/card/b.mp3"));
    // The refusal shows that b.mp3, writable until now, took over the attribute.
    EXPECT_FALSE(files.deleteFile(u"/card/b.mp3"));
    EXPECT_EQ(files.lastError(), EACCES);
}

// Two ways of asking differ on an empty folder: findFiles treats nothing found as a failure with
// ENOENT, while listFolder succeeds with an empty list.
TEST_F(MemoryFileSystemTest, AnEmptyFolderListsEmptyAndAMissingOneFails) {
    // Each check starts from another code, so that the one it reads is the call's own.
    const auto otherError = [this] {
        // Deleting a folder as a file fails and sets EISDIR, a code that none of the checked calls
        // should give. It needs /card/empty to exist.
        EXPECT_FALSE(files.deleteFile(u"/card/empty"));
        EXPECT_EQ(files.lastError(), EISDIR);
    };
    // The folder has held a file and lost it again, so a freed entry must not show up as a file.
    files.addFile(u"/card/empty/x.mp3", "x");
    ASSERT_TRUE(files.deleteFile(u"/card/empty/x.mp3"));

    otherError();
    EXPECT_EQ(files.findFiles(u"/card/empty/"), std::nullopt);
    EXPECT_EQ(files.lastError(), ENOENT);
    const auto listed = files.listFolder(u"/card/empty");
    ASSERT_TRUE(listed.has_value());
    EXPECT_TRUE(listed->empty());

    otherError();
    EXPECT_EQ(files.findFiles(u"/card/missing/"), std::nullopt);
    EXPECT_EQ(files.lastError(), ENOENT);
    // Needed because findFiles has just set ENOENT, the same code expected from listFolder next.
    otherError();
    EXPECT_EQ(files.listFolder(u"/card/missing"), std::nullopt);
    EXPECT_EQ(files.lastError(), ENOENT);
    EXPECT_EQ(files.listFolder(u"/card/a.mp3"), std::nullopt);
    EXPECT_EQ(files.lastError(), ENOTDIR);
}

// findFiles skips hidden files and folders, so a folder holding one of each counts as having
// nothing to find. listFolder gives both, with their kind and hidden flag.
TEST_F(MemoryFileSystemTest, HiddenEntriesAreListedButNotFound) {
    files.addFile(u"/card/empty/.hidden.mp3", "h", {.hidden = true});
    files.addFolder(u"/card/empty/sub");
    EXPECT_EQ(files.findFiles(u"/card/empty"), std::nullopt);
    EXPECT_EQ(files.listFolder(u"/card/empty"),
              (std::vector<DirectoryEntry>{{u".hidden.mp3", EntryKind::File, true},
                                           {u"sub", EntryKind::Folder, false}}));
    // The folder named empty is left out, but the read-only file is found like the others.
    EXPECT_EQ(files.findFiles(u"/card"), (Names{u"a.mp3", u"b.mp3", u"locked.mp3"}));

    // A hidden file and a subfolder keep the folder from being removed. Both have to go before the
    // removal below can succeed.
    EXPECT_FALSE(files.removeFolder(u"/card/empty"));
    EXPECT_EQ(files.lastError(), ENOTEMPTY);
    ASSERT_TRUE(files.deleteFile(u"/card/empty/.hidden.mp3"));
    ASSERT_TRUE(files.removeFolder(u"/card/empty/sub"));
    EXPECT_FALSE(files.removeFolder(u"/card/a.mp3"));
    EXPECT_EQ(files.lastError(), ENOTDIR);
    EXPECT_TRUE(files.removeFolder(u"/card/empty"));
    EXPECT_FALSE(files.folderExists(u"/card/empty"));
}

// The target's entry stays where it is and takes the new bytes, and only the source's entry goes.
// So c.mp3 remains last and a.mp3 leaves two free slots at the front. Placing a new entry for the
// result could change the playing order.
TEST_F(MemoryFileSystemTest, ReplaceKeepsTheTargetsEntryWithTheSourcesBytes) {
    files.addFile(u"/card/c.mp3", "charlie");
    ASSERT_TRUE(files.replaceFile(u"/card/a.mp3", u"/card/c.mp3"));
    EXPECT_EQ(files.bytes(u"/card/c.mp3"), "alpha");
    EXPECT_EQ(files.order(u"/card"), (Names{u"b.mp3", u"locked.mp3", u"empty", u"c.mp3"}));
    EXPECT_EQ(files.slotMap(u"/card"), "_ _ b.mp3[2] locked.mp3[2] empty[2] c.mp3[2] ~");
    // With no target to replace, the call acts as a plain move.
    ASSERT_TRUE(files.replaceFile(u"/card/c.mp3", u"/card/d.mp3"));  // nothing to replace
    EXPECT_EQ(files.bytes(u"/card/d.mp3"), "alpha");
    EXPECT_FALSE(files.replaceFile(u"/card/none.mp3", u"/card/d.mp3"));
    EXPECT_EQ(files.lastError(), ENOENT);
}

// One stream is followed through all the steps, so each expected position and content depends on
// the calls before it.
TEST_F(MemoryFileSystemTest, StreamsReadWriteCutAndCopy) {
    auto stream = files.openFile(u"/card/a.mp3", OpenMode::ReadWrite);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->size(), 5);
    char buffer[8] = {};
    // Two before the end of five bytes is position 3, so the read gets "ha" although 8 bytes are
    // asked for. The next read returns 0, which marks the end of the file.
    ASSERT_TRUE(stream->seek(-2, SeekOrigin::End));
    EXPECT_EQ(stream->read(buffer, sizeof buffer), 2u);  // short near the end
    EXPECT_EQ(std::string(buffer, 2), "ha");
    EXPECT_EQ(stream->read(buffer, sizeof buffer), 0u);
    // Six before the end would be position -1. The refused seek leaves the position at 5, which
    // the next relative seek relies on.
    EXPECT_FALSE(stream->seek(-6, SeekOrigin::End));
    EXPECT_EQ(files.lastError(), EINVAL);
    ASSERT_TRUE(stream->seek(2, SeekOrigin::Current));  // past the end: a write fills with zeros
    ASSERT_TRUE(stream->write("Z", 1));
    // The write began at 5 + 2 = 7, so bytes 5 and 6 are zeros and the size is 8. The length is
    // given because a string built from the literal alone would stop at the first zero.
    EXPECT_EQ(files.bytes(u"/card/a.mp3"), std::string("alpha\0\0Z", 8));
    ASSERT_TRUE(stream->setSize(3));
    EXPECT_EQ(stream->position(), 8);  // a cut leaves the position
    // Growing from 3 to 4 adds a zero byte. The "h" that was cut off must not come back.
    ASSERT_TRUE(stream->setSize(4));
    EXPECT_EQ(files.bytes(u"/card/a.mp3"), std::string("alp\0", 4));

    auto source = files.openFile(u"/card/b.mp3", OpenMode::Read);
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->seek(1, SeekOrigin::Begin));
    ASSERT_TRUE(stream->seek(1, SeekOrigin::Begin));
    // Copies from the current position of each stream and moves both on. Bytes 1 to 3 of "bravo"
    // are "rav", written over bytes 1 to 3 of the target, which gives "arav" and leaves both
    // positions at 4.
    ASSERT_TRUE(stream->copyFrom(*source, 3));
    EXPECT_EQ(source->position(), 4);
    EXPECT_EQ(stream->position(), 4);
    EXPECT_EQ(files.bytes(u"/card/a.mp3"), "arav");
    // The source stands at 4 of 5 bytes, so a copy of 2 can't be completed. That counts as a
    // failure, unlike a read, which returns the shorter count.
    EXPECT_FALSE(stream->copyFrom(*source, 2));  // one byte left
    EXPECT_EQ(files.lastError(), EIO);
    EXPECT_FALSE(source->write("x", 1));
    EXPECT_EQ(files.lastError(), EBADF);
    EXPECT_FALSE(source->setSize(0));
    EXPECT_TRUE(stream->flush());
}

TEST_F(MemoryFileSystemTest, AnOpenFileIsSharedForReadingOnly) {
    {
        // The block limits the life of this stream, so the file is closed again before the
        // read-write open below.
        auto reader = files.openFile(u"/card/a.mp3", OpenMode::Read);
        ASSERT_NE(reader, nullptr);
        EXPECT_NE(files.openFile(u"/card/a.mp3", OpenMode::Read), nullptr);
        EXPECT_EQ(files.openFile(u"/card/a.mp3", OpenMode::ReadWrite), nullptr);
        EXPECT_EQ(files.lastError(), EBUSY);
        // While the file is open for reading, it can't be deleted, renamed or replaced by another
        // file.
        EXPECT_FALSE(files.deleteFile(u"/card/a.mp3"));
        EXPECT_FALSE(files.moveFile(u"/card/a.mp3", u"/card/x.mp3"));
        EXPECT_FALSE(files.replaceFile(u"/card/b.mp3", u"/card/a.mp3"));
        EXPECT_EQ(files.lastError(), EBUSY);
    }
    auto writer = files.openFile(u"/card/a.mp3", OpenMode::ReadWrite);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(files.openFile(u"/card/a.mp3", OpenMode::Read), nullptr);
    EXPECT_EQ(files.lastError(), EBUSY);
    // Closes the file, without which the delete would be refused as busy.
    writer.reset();
    EXPECT_TRUE(files.deleteFile(u"/card/a.mp3"));
}

TEST_F(MemoryFileSystemTest, DrivesCountsAndErrorsBelongToTheirPlace) {
    files.addFolder(u"/stick");
    // Each top-level folder appears as a drive, written with a closing slash.
    EXPECT_EQ(files.logicalDrives(), (Names{u"/card/", u"/stick/"}));
    EXPECT_EQ(files.driveType(u"/card/"), DriveType::Removable);
    EXPECT_EQ(files.driveType(u"/none/"), DriveType::NoRootDir);
    files.setDriveType(u"/stick/", DriveType::Fixed);
    EXPECT_EQ(files.driveType(u"/STICK"), DriveType::Fixed);
    EXPECT_EQ(files.volumeFormat(u"/card/a.mp3"), VolumeFormat::Fat);
    files.setVolumeFormat(u"/stick/", VolumeFormat::Other);
    EXPECT_EQ(files.volumeFormat(u"/stick/"), VolumeFormat::Other);
    EXPECT_EQ(files.volumeFormat(u"/none/"), VolumeFormat::Unknown);
    // Sets the list outright: /stick still exists but is no longer among the drives.
    files.setLogicalDrives({u"/card/"});
    EXPECT_EQ(files.logicalDrives(), (Names{u"/card/"}));

    // Starts the counts at zero, so that the totals below cover only the calls from here on.
    files.resetCalls();
    EXPECT_TRUE(files.createFolder(u"/card/cytempfile"));
    EXPECT_FALSE(files.createFolder(u"/card/cytempfile"));
    EXPECT_EQ(files.lastError(), EEXIST);
    EXPECT_TRUE(files.moveFile(u"/card/a.mp3", u"/card/cytempfile/a.mp3"));
    EXPECT_FALSE(files.moveFile(u"/card/a.mp3", u"/card/cytempfile/a.mp3"));
    EXPECT_TRUE(files.deleteFile(u"/card/cytempfile/a.mp3"));
    EXPECT_TRUE(files.removeFolder(u"/card/cytempfile"));
    EXPECT_NE(files.openFile(u"/card/n.mp3", OpenMode::CreateNew), nullptr);
    EXPECT_TRUE(files.flushFolder(u"/card/"));
    const CallCounts counts = files.calls();
    // Calls are counted whether or not they succeed: one of the two folder creations fails with
    // EEXIST, and one of the two moves has no source left.
    EXPECT_EQ(counts.folderCreations, 2);
    EXPECT_EQ(counts.moves, 2);
    EXPECT_EQ(counts.deletions, 1);
    EXPECT_EQ(counts.folderRemovals, 1);
    // One CreateNew call counts both as an open and as a file creation.
    EXPECT_EQ(counts.opens, 1);
    EXPECT_EQ(counts.fileCreations, 1);
    EXPECT_EQ(counts.folderFlushes, 1);

    // The last error is the calling thread's own.
    EXPECT_FALSE(files.deleteFile(u"/card/none"));
    // The other thread's call fails because the folder exists. Joining it first makes sure that
    // failure has happened before this thread reads its own code, which must still be ENOENT from
    // the delete above.
    std::thread([this] { files.createFolder(u"/card/empty"); }).join();
    EXPECT_EQ(files.lastError(), ENOENT);
    EXPECT_EQ(files.errorText(ENOENT), u"文件不存在（错误 " + toText(ENOENT) + u"）");

    // The helpers that build and inspect a card throw on misuse instead of returning false, so a
    // mistake in a test can't pass unnoticed. B.mp3 is taken by b.mp3, and a folder has no bytes.
    EXPECT_THROW(files.addFile(u"/card/B.mp3"), std::logic_error);
    EXPECT_THROW(files.bytes(u"/card/empty"), std::logic_error);
}

// A tag unit gives the same result and bytes on the in-memory file system as on disk.
TEST(MemoryFileSystemTags, TagUnitsChangeFilesInMemoryAsOnDisk) {
    struct Case {
        const char* fixture;
        // Takes the file system as a parameter, so the very same operation runs on both sides. It
        // returns the tag unit's result code, where 0 from a load means success.
        std::function<int(const std::u16string&, FileSystem&)> change;
    };
    const std::vector<Case> cases = {
        {"id3v1/ffmpeg-id3v1.mp3",
         [](const std::u16string& path, FileSystem& fs) { return ID3v1RemoveTag(path, fs); }},
        {"id3v1/corpus/lyrics-block",
         [](const std::u16string& path, FileSystem& fs) { return ID3v1RemoveTag(path, fs); }},
        {"id3v1/ffmpeg-id3v1.mp3",
         [](const std::u16string& path, FileSystem& fs) {
             TID3v1Tag tag;
             // A load failure is passed on as the result, so nothing is saved from a tag that was
             // not read.
             if (const int loaded = tag.LoadFromFile(path, fs); loaded != 0) {
                 return loaded;
             }
             tag.Title = u"翠羽";
             return tag.SaveToFile(path, true, fs);
         }},
        {"apev2/mutagen-apev2-id3v1.mp3",
         [](const std::u16string& path, FileSystem& fs) { return RemoveAPEv2FromFile(path, fs); }},
        {"id3v2/ffmpeg-id3v23.mp3",
         [](const std::u16string& path, FileSystem& fs) { return ID3v2RemoveTag(path, fs); }},
        {"id3v2/mutagen-id3-chunk.wav",
         [](const std::u16string& path, FileSystem& fs) { return ID3v2RemoveTag(path, fs); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string original = readBytes(fixturePath(c.fixture));
        const TempDir dir;
        // The copy gets the same file name as the one in memory, whatever the fixture is called,
        // so the name can't cause a difference between the two runs.
        const auto onDisk = dir.copyFixture(c.fixture, "track.mp3");
        const int diskResult = c.change(u16(onDisk), nativeFileSystem());

        MemoryFileSystem memory;
        // Starts from the fixture's own bytes, not from the disk copy, which has already been
        // changed by now.
        memory.addFile(u"/card/track.mp3", original);
        const int memoryResult = c.change(u"/card/track.mp3", memory);
        EXPECT_EQ(memoryResult, diskResult);
        EXPECT_EQ(memory.bytes(u"/card/track.mp3"), readBytes(onDisk));
        // Equal results would also come from two runs that did nothing, so the bytes must differ
        // from the original as well.
        EXPECT_NE(memory.bytes(u"/card/track.mp3"), original);
        EXPECT_EQ(memory.order(u"/card"), (Names{u"track.mp3"}));  // no temporary file left
    }
}

}  // namespace
}  // namespace cuiyu::test
