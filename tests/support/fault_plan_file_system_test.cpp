/*
 * Checks FaultPlanFileSystem against real files in a TempDir. Three of the tests run smallSave, a
 * fixed sequence of one read open and seven changes, and compare the log, the change count and the
 * bytes on disk with kSmallSaveChanges. Two of them repeat it with the fault at each change in
 * turn. The others open streams directly to see what a pulled card or a narrower fault does to
 * them. A plan is set before the calls it is meant to hit, and each round takes a fresh file
 * system so that counts start at zero.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "tests/support/FaultPlanFileSystem.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace cuiyu::test {
namespace {

// A small save: a new file written beside the old one, put over it, the folder pushed out.
// Returns false at the first failed call. Seven card-changing calls, one read open.
bool smallSave(FileSystem& files, const TempDir& dir) {
    const auto path = [&](const char* name) { return fromUtf8(dir.file(name).string()); };
    {
        // The one-byte read moves the old stream to offset 1, so the later copyFrom of 2 bytes
        // takes "ld" from "old audio" and the new file reads "NEWld". The block closes both
        // streams before the replace, because Windows may refuse to replace a file that is open.
        auto old = files.openFile(path("a.mp3"), OpenMode::Read);
        char byte = 0;
        if (!old || old->read(&byte, 1) != 1) {
            return false;
        }
        auto temp = files.openFile(path("a.tmp"), OpenMode::CreateNew);
        if (!temp || !temp->write("NEW", 3) || !temp->copyFrom(*old, 2) || !temp->flush()) {
            return false;
        }
    }
    // The && chain stops at the first failure, so nothing after a failed call reaches the log.
    return files.copyAttributes(path("a.mp3"), path("a.tmp")) &&
           files.replaceFile(path("a.tmp"), path("a.mp3")) &&
           files.flushFolder(fromUtf8(dir.path().string()));
}

// In call order, so entry k - 1 is change k. These are prefixes without the outcome; "flushdir"
// also lacks the folder's name, which is random for each TempDir.
const std::vector<std::string> kSmallSaveChanges = {
    "open a.tmp CreateNew",      "write a.tmp 3",          "copy a.tmp 2", "flush a.tmp",
    "attributes a.mp3 -> a.tmp", "replace a.tmp -> a.mp3", "flushdir",
};

std::vector<std::string> changesIn(const std::vector<std::string>& log) {
    std::vector<std::string> changes;
    for (const auto& line : log) {
        // rfind from position 0 tests for a prefix. Only the read open of a.mp3 is dropped;
        // "attributes a.mp3 -> a.tmp" stays, as it starts with another word.
        if (line.rfind("open a.mp3", 0) != 0) {
            changes.push_back(line);
        }
    }
    return changes;
}

TEST(FaultPlanFileSystem, CountsAndLogsEveryChangeButNotTheReads) {
    TempDir dir;
    writeBytes(dir.file("a.mp3"), "old audio");
    FaultPlanFileSystem files;
    ASSERT_TRUE(smallSave(files, dir));
    EXPECT_EQ(files.changes(), 7);
    EXPECT_FALSE(files.crashed());
    EXPECT_EQ(readBytes(dir.file("a.mp3")), "NEWld");
    // Seven changes and the read open, which is logged though not counted.
    ASSERT_EQ(files.log().size(), 8u);
    EXPECT_EQ(files.log()[0], "open a.mp3 Read ok");
    std::vector<std::string> expected;
    for (const auto& change : kSmallSaveChanges) {
        expected.push_back(change + " ok");
    }
    expected.back() = "flushdir " + dir.path().filename().string() + " ok";
    EXPECT_EQ(changesIn(files.log()), expected);
    EXPECT_EQ(files.openStreams, 0);

    files.reset();
    EXPECT_EQ(files.changes(), 0);
    EXPECT_TRUE(files.log().empty());
}

// Each card-changing call in turn fails, with the planned code; the calls before it ran.
TEST(FaultPlanFileSystem, FailsTheChosenCall) {
    for (int k = 1; k <= 7; ++k) {
        SCOPED_TRACE(k);
        TempDir dir;
        writeBytes(dir.file("a.mp3"), "old audio");
        FaultPlanFileSystem files;
        files.plan.failAt = k;
        files.plan.failError = ENOSPC;
        EXPECT_FALSE(smallSave(files, dir));
        EXPECT_EQ(files.lastError(), ENOSPC);
        // The failed call is counted too, and smallSave makes no further one, so the count ends at
        // k.
        EXPECT_EQ(files.changes(), k);
        EXPECT_FALSE(files.crashed());
        const auto changes = changesIn(files.log());
        ASSERT_EQ(changes.size(), static_cast<std::size_t>(k));
        for (int i = 0; i + 1 < k; ++i) {
            EXPECT_EQ(changes[i].substr(changes[i].size() - 3), " ok") << changes[i];
        }
        // Compares only the planned prefix, as the log line goes on with the outcome and, for k =
        // 7, the folder's name.
        EXPECT_EQ(changes.back().substr(0, kSmallSaveChanges[k - 1].size()),
                  kSmallSaveChanges[k - 1]);
        // 28 is ENOSPC's number; the suffix is 9 characters long.
        EXPECT_EQ(changes.back().substr(changes.back().size() - 9), " FAIL(28)");
        // The replace is the sixth call: before it the old file is untouched.
        EXPECT_EQ(readBytes(dir.file("a.mp3")), k <= 6 ? "old audio" : "NEWld");
        EXPECT_EQ(files.openStreams, 0);
    }
}

// After the card is pulled every call fails with EIO, reads as well as changes.
TEST(FaultPlanFileSystem, PulledCardFailsEveryLaterCall) {
    for (int k = 1; k <= 7; ++k) {
        SCOPED_TRACE(k);
        TempDir dir;
        writeBytes(dir.file("a.mp3"), "old audio");
        FaultPlanFileSystem files;
        files.plan.crashAfter = k;
        const bool saved = smallSave(files, dir);
        // With k = 7 the card goes after the last change, so the save itself still succeeds.
        EXPECT_EQ(saved, k == 7);
        EXPECT_TRUE(files.crashed());
        // Index k, not k - 1: the read open takes index 0 and isn't a change, so change k sits at
        // log()[k].
        EXPECT_EQ(files.log()[k].substr(files.log()[k].size() - 3), " ok");  // the k-th ran
        // For k = 7 no call of the save came after the pull, so the last line is still a success.
        // Otherwise it is change k + 1, refused with EIO (5).
        if (k < 7) {
            EXPECT_EQ(files.log().back().substr(files.log().back().size() - 8), " FAIL(5)");
        }

        const std::u16string path = fromUtf8(dir.file("a.mp3").string());
        const std::u16string folder = fromUtf8(dir.path().string());
        EXPECT_FALSE(files.fileExists(path));
        EXPECT_EQ(files.lastError(), EIO);
        EXPECT_FALSE(files.listFolder(folder).has_value());
        EXPECT_FALSE(files.findFiles(folder).has_value());
        EXPECT_EQ(files.openFile(path, OpenMode::Read), nullptr);
        EXPECT_EQ(files.lastError(), EIO);
        EXPECT_FALSE(files.deleteFile(path));
        // Asks the real disk, past the fault plan, to show that the refused deletion did not
        // happen.
        EXPECT_TRUE(std::filesystem::exists(dir.file("a.mp3")));
    }
}

TEST(FaultPlanFileSystem, OpenStreamsFailOnceTheCardIsPulled) {
    TempDir dir;
    writeBytes(dir.file("a.mp3"), "old audio");
    FaultPlanFileSystem files;
    // The read open is no change, so the ReadWrite open is the first one: it succeeds, and the
    // card is gone right after it with both streams still open.
    files.plan.crashAfter = 1;
    const std::u16string path = fromUtf8(dir.file("a.mp3").string());
    auto reader = files.openFile(path, OpenMode::Read);
    auto writer = files.openFile(path, OpenMode::ReadWrite);
    ASSERT_TRUE(reader && writer);
    char buffer[4];
    EXPECT_EQ(reader->read(buffer, 4), 0u);
    EXPECT_EQ(reader->size(), -1);
    EXPECT_FALSE(reader->seek(0, SeekOrigin::Begin));
    EXPECT_FALSE(writer->write("x", 1));
    EXPECT_FALSE(writer->setSize(0));
    EXPECT_FALSE(writer->flush());
    EXPECT_EQ(files.lastError(), EIO);
    // The ReadWrite open, then the failed write, setSize and flush; read, size and seek don't
    // count.
    EXPECT_EQ(files.changes(), 4);
    EXPECT_EQ(readBytes(dir.file("a.mp3")), "old audio");
}

// The finer faults of single units.
TEST(FaultPlanFileSystem, FinerFaults) {
    TempDir dir;
    const std::u16string a = fromUtf8(dir.file("a.mp3").string());
    const std::u16string b = fromUtf8(dir.file("b.mp3").string());
    writeBytes(dir.file("a.mp3"), "0123456789");
    {
        FaultPlanFileSystem files;
        files.plan.refuseCreateNew = EACCES;
        EXPECT_EQ(files.openFile(b, OpenMode::CreateNew), nullptr);
        EXPECT_EQ(files.lastError(), EACCES);
        // refuseCreateNew concerns new files only, so an existing one still opens for writing.
        EXPECT_NE(files.openFile(a, OpenMode::ReadWrite), nullptr);
        // The refused creation is recorded as well: createdNew lists attempts, not successes.
        EXPECT_EQ(files.createdNew(), std::vector<std::u16string>{b});
        // Clears refuseCreateNew, so that the next refusal can come only from the new setting.
        files.plan = {};
        files.plan.refuseWriteOpen = EROFS;
        EXPECT_EQ(files.openFile(a, OpenMode::ReadWrite), nullptr);
        EXPECT_EQ(files.lastError(), EROFS);
        EXPECT_NE(files.openFile(a, OpenMode::Read), nullptr);
        // Set beside refuseWriteOpen, this refuses the read open that passed one step earlier.
        files.plan.refuseOpen = EPERM;
        EXPECT_EQ(files.openFile(a, OpenMode::Read), nullptr);
        EXPECT_EQ(files.lastError(), EPERM);
    }
    {
        FaultPlanFileSystem files;
        // Zero is a planned refusal too, not "no fault": the call fails and lastError gives 0.
        files.plan.refuseReplace = 0;
        EXPECT_FALSE(files.replaceFile(a, b));
        EXPECT_EQ(files.lastError(), 0);
        EXPECT_EQ(files.log().back(), "replace a.mp3 -> b.mp3 FAIL(0)");
    }
    for (const bool sticks : {false, true}) {
        SCOPED_TRACE(sticks);
        // Restores both files for each round, since `other` overwrites the first byte of a.mp3
        // with "A".
        writeBytes(dir.file("a.mp3"), "0123456789");
        writeBytes(dir.file("b.mp3"), "");
        FaultPlanFileSystem files;
        files.plan.limitWrites = FaultTarget::file(b);
        // The budget counts bytes over several calls: "ab" uses 2 of the 5, which leaves 3 for the
        // copy, so "012" is written before it fails.
        files.plan.writeBudget = 5;
        files.plan.writeFailureSticks = sticks;
        auto source = files.openFile(a, OpenMode::Read);
        auto target = files.openFile(b, OpenMode::ReadWrite);
        auto other = files.openFile(a, OpenMode::ReadWrite);
        ASSERT_TRUE(source && target && other);
        EXPECT_TRUE(target->write("ab", 2));
        EXPECT_FALSE(target->copyFrom(*source, 8));  // stops after 3 of the 8 bytes
        EXPECT_EQ(files.lastError(), ENOSPC);
        // Without writeFailureSticks the failure comes once and the next write passes, giving
        // "ab012z"; with it the stream keeps failing and the file stays "ab012".
        EXPECT_EQ(target->write("z", 1), !sticks);
        EXPECT_TRUE(other->write("A", 1));  // another file is not limited
        // Closes the stream before the file's bytes are read back.
        target.reset();
        EXPECT_EQ(readBytes(dir.file("b.mp3")), sticks ? "ab012" : "ab012z");
    }
    {
        writeBytes(dir.file("a.mp3"), "0123456789");
        FaultPlanFileSystem files;
        files.plan.failSetSize = FaultTarget::file(a);
        files.plan.failSize = FaultTarget::everyFile();
        // The loop left "ab012" in b.mp3, so a read of 0 bytes comes from the fault and not from
        // an empty file.
        files.plan.failReads = FaultTarget::file(b);
        auto stream = files.openFile(a, OpenMode::ReadWrite);
        auto other = files.openFile(b, OpenMode::Read);
        ASSERT_TRUE(stream && other);
        EXPECT_FALSE(stream->setSize(2));
        EXPECT_EQ(stream->size(), -1);
        char byte = 0;
        // Each fault keeps to its own target and operation: a.mp3 still reads although its size
        // and setSize fail.
        EXPECT_EQ(stream->read(&byte, 1), 1u);
        EXPECT_EQ(other->read(&byte, 1), 0u);
        EXPECT_EQ(readBytes(dir.file("a.mp3")), "0123456789");
    }
}

}  // namespace
}  // namespace cuiyu::test
