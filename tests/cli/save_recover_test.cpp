// save and recover through the command line on temporary folders: every refusal leaves the card
// as it was, and the questions are asked only where a person can answer them. (The order a save
// leaves on a real FAT volume is the FAT test's business: ext4 keeps no entry order.)

#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "cli/CommandLine.h"
#include "orderwriter/Journal.h"
#include "orderwriter/Messages.h"
#include "orderwriter/SaveJob.h"
#include "platform/CodePage.h"
#include "platform/Text.h"
#include "tests/support/ByteHelpers.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"
#include "tracklist/OrderListExport.h"

namespace cuiyu::cli {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// `answers` is what the person types; with nullopt there is no terminal.
Outcome runCli(const std::vector<std::string>& arguments,
               std::optional<std::string> answers = std::nullopt) {
    std::istringstream in(answers.value_or(""));
    std::ostringstream out, err;
    Console console{in, out, err, answers.has_value(), false};
    const int code = run(arguments, console);
    return {code, out.str(), err.str()};
}

// Every entry under `folder`, in directory order, with each file's bytes: what "nothing on the
// card changed" means.
std::vector<std::string> snapshot(const fs::path& folder) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory()) {
            entries.push_back(name + "/");
            for (const auto& inside : snapshot(entry.path())) {
                entries.push_back(name + "/" + inside);
            }
        } else {
            entries.push_back(name + "=" + test::readBytes(entry.path()));
        }
    }
    return entries;
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

#ifdef _WIN32
// Windows keeps the read-only attribute of a folder for the shell's own use and lets anybody
// create files in it, so a card cannot be made read-only from here.
class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(const fs::path&) {}
    bool effective() const { return false; }
};
#else
// A folder nobody may write into, root included (root ignores the permission bits, not the
// immutable flag); undone when the object goes.
class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(const fs::path& folder) : folder_(folder) {
        ::chmod(folder_.c_str(), 0555);
        if (::geteuid() == 0) {
            immutable_ = setImmutable(true);
        }
    }
    ~ReadOnlyFolder() {
        if (immutable_) {
            setImmutable(false);
        }
        ::chmod(folder_.c_str(), 0755);
    }
    bool effective() const { return ::geteuid() != 0 || immutable_; }

  private:
    bool setImmutable(bool on) {
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) {
            return false;
        }
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    fs::path folder_;
    bool immutable_ = false;
};
#endif

void fillCard(const fs::path& card) {
    for (const char* name : {"b.mp3", "a.wav", "c.wma"}) {
        test::writeBytes(card / name, std::string("audio of ") + name);
    }
}

// A save cut short after pass 1 took b.mp3 (list position 2) into the temporary folder.
void leaveUnfinishedSave(const fs::path& card) {
    Journal journal;
    journal.tracks = {{1, 1, u"a.wav", u"1a.wav"}, {2, 0, u"b.mp3", u"2b.mp3"}};
    const fs::path temporary = card / toUtf8(kTemporaryFolderName);
    fs::create_directory(temporary);
    ASSERT_TRUE(writeJournal(nativeFileSystem(), fromUtf8(temporary.string()), journal));
    fs::rename(card / "b.mp3", temporary / toUtf8(scratchName(1)));
}

class SaveRecoverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fillCard(card.path());
        root = card.path().string();
    }

    test::TempDir card;
    std::string root;
    test::TempDir elsewhere;  // order files live outside the card
};

TEST_F(SaveRecoverTest, RefusalsTellWhyExitWithTheirCodeAndChangeNothing) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;  // "ROOT" and "ORDER" stand for the card and file
        int code;
        std::string message;  // part of the standard error
        void (*arrange)(const fs::path& card) = nullptr;
        std::string orderFile = {};
    };
    const Case cases[] = {
        {"save without ROOT", {"save"}, kExitUsage, "ROOT"},
        {"two order options",
         {"save", "ROOT", "--sort", "title", "--keywords", "竹鸡"},
         kExitUsage,
         "excludes"},
        {"order file and sort",
         {"save", "ROOT", "--order", "ORDER", "--sort", "file"},
         kExitUsage,
         "excludes"},
        {"natural without sort", {"save", "ROOT", "--natural", "--yes"}, kExitUsage, "--sort"},
        {"unknown column", {"save", "ROOT", "--sort", "size", "--yes"}, kExitUsage, "size"},
        {"unknown direction", {"save", "ROOT", "--sort", "title:up"}, kExitUsage, "title:up"},
        {"unknown option", {"save", "ROOT", "--force"}, kExitUsage, "--force"},
        {"two roots", {"save", "ROOT", "ROOT"}, kExitUsage, "save --help"},
        {"finish and undo", {"recover", "ROOT", "--finish", "--undo"}, kExitUsage, "excludes"},
        {"recover without ROOT", {"recover"}, kExitUsage, "ROOT"},
        {"no terminal, no --yes", {"save", "ROOT"}, kExitUsage, "--yes"},
        {"no keywords",
         {"save", "ROOT", "--keywords", "", "--yes"},
         kExitUsage,
         "您还没有填写要排序的关键词！"},
        {"no such ROOT", {"save", "ROOT/no-card", "--yes"}, kExitFailure, "不存在"},
        {"no such ROOT to recover", {"recover", "ROOT/no-card"}, kExitFailure, "不存在"},
        {"no such order file",
         {"save", "ROOT", "--order", "ORDER.missing", "--yes"},
         kExitFailure,
         "无法读取顺序文件"},
        {"unknown, repeated and missing names",
         {"save", "ROOT", "--order", "ORDER", "--yes"},
         kExitFailure,
         "第2行：B.MP3",
         {},
         "c.wma\nB.MP3\nc.wma\n"},
        {"repeated name",
         {"save", "ROOT", "--order", "ORDER", "--yes"},
         kExitFailure,
         "第4行：c.wma",
         {},
         "c.wma\nb.mp3\na.wav\nc.wma\n"},
        {"missing name",
         {"save", "ROOT", "--order", "ORDER", "--dry-run"},
         kExitFailure,
         "a.wav",
         {},
         "c.wma\nb.mp3\n"},
        {"cytempfile is a file",
         {"save", "ROOT", "--yes"},
         kExitFailure,
         "cytempfile",
         [](const fs::path& card) { test::writeBytes(card / "cytempfile", "x"); }},
        {"list with an unfinished save",
         {"list", "ROOT"},
         kExitFailure,
         "cuiyu-order recover ROOT",
         leaveUnfinishedSave},
        {"save with an unfinished save",
         {"save", "ROOT", "--yes"},
         kExitFailure,
         "cuiyu-order recover ROOT",
         leaveUnfinishedSave},
        {"dry run with an unfinished save",
         {"save", "ROOT", "--dry-run"},
         kExitFailure,
         "完成或撤销",
         leaveUnfinishedSave},
        {"recover with nobody to choose",
         {"recover", "ROOT"},
         kExitUsage,
         "--finish",
         leaveUnfinishedSave},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir caseCard;  // each case on a card of its own
        fillCard(caseCard.path());
        const std::string root = caseCard.path().string();
        if (c.arrange) {
            c.arrange(caseCard.path());
        }
        const fs::path orderFile = elsewhere.file("order.txt");
        fs::remove(orderFile);
        if (!c.orderFile.empty()) {
            test::writeBytes(orderFile, c.orderFile);
        }
        std::vector<std::string> arguments;
        for (std::string argument : c.arguments) {
            if (argument.rfind("ROOT", 0) == 0) {
                argument.replace(0, 4, root);
            } else if (argument.rfind("ORDER", 0) == 0) {
                argument.replace(0, 5, orderFile.string());
            }
            arguments.push_back(argument);
        }
        std::string expectedMessage = c.message;
        if (const auto at = expectedMessage.find("ROOT"); at != std::string::npos && at > 0) {
            expectedMessage.replace(at, 4, root);
        }
        const auto before = snapshot(caseCard.path());
        const Outcome outcome = runCli(arguments);
        EXPECT_EQ(outcome.code, c.code) << outcome.err;
        EXPECT_NE(outcome.err.find(expectedMessage), std::string::npos) << outcome.err;
        EXPECT_TRUE(outcome.out.empty()) << outcome.out;
        EXPECT_EQ(snapshot(caseCard.path()), before);
    }
}

TEST_F(SaveRecoverTest, AReadOnlyCardIsRefusedUnchanged) {
    const auto before = snapshot(card.path());
    Outcome outcome;
    {
        ReadOnlyFolder readOnly(card.path());
        if (!readOnly.effective()) {
            GTEST_SKIP() << "this file system cannot make a folder read-only for root";
        }
        outcome = runCli({"save", root, "--yes", "--clear-tags"});
    }
    EXPECT_EQ(outcome.code, kExitFailure);
    EXPECT_NE(outcome.err.find(toUtf8(kTemporaryFolderFailedText)), std::string::npos)
        << outcome.err;
    EXPECT_TRUE(outcome.out.empty());
    EXPECT_EQ(snapshot(card.path()), before);
}

TEST_F(SaveRecoverTest, DryRunPrintsThePlanInTheOrderAskedForAndChangesNothing) {
    test::writeBytes(elsewhere.file("order.txt"), "c.wma\r\n\r\na.wav\r\nb.mp3\r\n");
    const auto before = snapshot(card.path());
    const Outcome outcome =
        runCli({"save", root, "--order", elsewhere.file("order.txt").string(), "--dry-run"});
    EXPECT_EQ(outcome.code, kExitOk) << outcome.err;
    EXPECT_EQ(outcome.out, "1\tc.wma\t1c.wma\n2\ta.wav\t2a.wav\n3\tb.mp3\t3b.mp3\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(snapshot(card.path()), before);

    // The sorts, both ways, and the natural one.
    for (const char* name : {"10.wav", "9.wav"}) {
        test::writeBytes(card.file(name), "audio");
    }
    const auto plannedOrder = [this](const std::vector<std::string>& options) {
        std::vector<std::string> arguments = {"save", root, "--dry-run"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const Outcome planned = runCli(arguments);
        EXPECT_EQ(planned.code, kExitOk) << planned.err;
        std::vector<std::string> old;
        std::istringstream lines(planned.out);
        for (std::string line; std::getline(lines, line);) {
            const auto first = line.find('\t');
            old.push_back(line.substr(first + 1, line.find('\t', first + 1) - first - 1));
        }
        return old;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(plannedOrder({"--sort", "file"}),
              (Names{"10.wav", "9.wav", "a.wav", "b.mp3", "c.wma"}));
    EXPECT_EQ(plannedOrder({"--sort", "file:desc"}),
              (Names{"c.wma", "b.mp3", "a.wav", "9.wav", "10.wav"}));
    EXPECT_EQ(plannedOrder({"--sort", "file:asc", "--natural"}),
              (Names{"9.wav", "10.wav", "a.wav", "b.mp3", "c.wma"}));
}

// --keep-names: the plan gives every row its own name, the save changes no name and no byte,
// and it asks in its confirmation which of the two saves it makes.
TEST_F(SaveRecoverTest, KeepNamesPlansAndSavesWithEveryNameAsItWas) {
    test::writeBytes(elsewhere.file("order.txt"), "c.wma\na.wav\nb.mp3\n");
    const std::string order = elsewhere.file("order.txt").string();
    const auto before = snapshot(card.path());
    const Outcome planned = runCli({"save", root, "--order", order, "--keep-names", "--dry-run"});
    EXPECT_EQ(planned.code, kExitOk) << planned.err;
    EXPECT_EQ(planned.out, "1\tc.wma\tc.wma\n2\ta.wav\ta.wav\n3\tb.mp3\tb.mp3\n");
    EXPECT_EQ(snapshot(card.path()), before);

    const Outcome asked = runCli({"save", root, "--order", order, "--keep-names"}, "n\n");
    EXPECT_EQ(asked.code, kExitFailure);
    EXPECT_NE(asked.err.find(toUtf8(kKeepNamesModeText)), std::string::npos) << asked.err;
    EXPECT_EQ(snapshot(card.path()), before);
    const Outcome numbered = runCli({"save", root, "--order", order}, "n\n");
    EXPECT_NE(numbered.err.find(toUtf8(kNumberedModeText)), std::string::npos) << numbered.err;

    // This folder keeps no entry order (the FAT tests read the order back): the names and the
    // bytes are what is checked here.
    const Outcome saved = runCli({"save", root, "--order", order, "--keep-names", "--yes"});
    EXPECT_TRUE(saved.code == kExitOk || saved.code == kExitOrderNotKept) << saved.err;
    EXPECT_EQ(namesIn(card.path()), (std::set<std::string>{"a.wav", "b.mp3", "c.wma"}));
    std::vector<std::string> after = snapshot(card.path());
    std::vector<std::string> wanted = before;
    std::sort(after.begin(), after.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(after, wanted);
}

// An order list the export wrote (its header first, in the system code page, CR LF, names
// numbered by an earlier save) is applied as the window applies it; a plain file of names stays
// strict.
TEST_F(SaveRecoverTest, AnExportedOrderListIsAppliedAsTheWindowAppliesIt) {
    test::TempDir other;  // a card prepared like the one the golden list was exported from
    for (const char* name : {"x.mp3", "02.wav", "7 鸟.wma", "03.mp3"}) {
        test::writeBytes(other.file(name), std::string("audio of ") + name);
    }
    const std::string otherRoot = other.path().string();
    const auto before = snapshot(other.path());
    const std::string golden =
        test::fixturePath("tracklist/order-list-three-rows-gbk.txt").string();
    Outcome outcome = runCli({"save", otherRoot, "--order", golden, "--dry-run"});
    EXPECT_EQ(outcome.code, kExitOk) << outcome.err;
    EXPECT_EQ(outcome.out,
              "1\t03.mp3\t1.mp3\n2\t7 鸟.wma\t2 鸟.wma\n3\t02.wav\t3.wav\n4\tx.mp3\t4x.mp3\n");
    EXPECT_NE(outcome.err.find("曲目列表已按顺序表排列。"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("x.mp3"), std::string::npos) << outcome.err;  // not named

    // The same names without the header, as UTF-8: every name exactly, so "01 鸟.wma" is none.
    test::writeBytes(elsewhere.file("names.txt"), "03.mp3\n01 鸟.wma\n02.wav\nx.mp3\n");
    outcome = runCli({"save", otherRoot, "--order", elsewhere.file("names.txt").string(), "--yes"});
    EXPECT_EQ(outcome.code, kExitFailure);
    EXPECT_NE(outcome.err.find("第2行：01 鸟.wma"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("7 鸟.wma"), std::string::npos) << outcome.err;  // not named

    // An export none of whose lines names a track of this card.
    outcome = runCli({"save", root, "--order", golden, "--yes"});
    EXPECT_EQ(outcome.code, kExitFailure);
    EXPECT_NE(outcome.err.find("中没有一行与曲目列表中的曲目相符"), std::string::npos)
        << outcome.err;
    EXPECT_TRUE(outcome.out.empty());
    EXPECT_EQ(snapshot(other.path()), before);

    // One card's own export, in the order it lists, applied to a card of the same tracks: every
    // name matches and nothing is told.
    ASSERT_EQ(runCli({"export", root}).code, kExitOk);
    const fs::path exported = card.file(toUtf8(kOrderListFileName));
    const std::string bytes = test::readBytes(exported);
    ASSERT_NE(bytes.find("\r\n"), std::string::npos);
    fs::rename(exported, elsewhere.file("exported.txt"));
    std::vector<std::string> listed;
    std::istringstream lines(runCli({"list", root}).out);
    for (std::string line; std::getline(lines, line);) {
        const auto first = line.find('\t');
        listed.push_back(line.substr(first + 1, line.find('\t', first + 1) - first - 1));
    }
    ASSERT_EQ(listed.size(), 3u);
    test::TempDir same;
    fillCard(same.path());
    outcome = runCli({"save", same.path().string(), "--order",
                      elsewhere.file("exported.txt").string(), "--dry-run"});
    EXPECT_EQ(outcome.code, kExitOk) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, "1\t" + listed[0] + "\t1" + listed[0] + "\n2\t" + listed[1] + "\t2" +
                               listed[1] + "\n3\t" + listed[2] + "\t3" + listed[2] + "\n");
}

#ifndef _WIN32
// Writes `text` into the named pipe once a reader has opened it, and closes it; gives up after a
// while, so that a reader that never comes does not hold the test up.
void writeWhenRead(const fs::path& fifo, const std::string& text) {
    // A reader that closes early makes the write fail, not the test process end.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int fd = -1;
    while ((fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (fd >= 0) {
        (void)!::write(fd, text.data(), text.size());
        ::close(fd);
    }
}

// An order file need not lie on a disk: a named pipe, or what a shell's "<(…)" or /dev/stdin
// names, is read as it comes, without asking its size.
TEST_F(SaveRecoverTest, AnOrderFileThatIsAPipeIsReadAsItComes) {
    const std::string order = "c.wma\nb.mp3\na.wav\n";
    const std::string plan = "1\tc.wma\t1c.wma\n2\tb.mp3\t2b.mp3\n3\ta.wav\t3a.wav\n";
    {
        SCOPED_TRACE("a named pipe");
        const fs::path fifo = elsewhere.file("order.fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::thread writer(writeWhenRead, fifo, order);
        const Outcome outcome = runCli({"save", root, "--order", fifo.string(), "--dry-run"});
        writer.join();
        EXPECT_EQ(outcome.code, kExitOk) << outcome.err;
        EXPECT_EQ(outcome.out, plan);
    }
    {
        SCOPED_TRACE("a pipe by its /dev/fd name, as \"<(…)\" gives it");
        int ends[2] = {-1, -1};
        ASSERT_EQ(::pipe(ends), 0);
        ASSERT_EQ(::write(ends[1], order.data(), order.size()), static_cast<ssize_t>(order.size()));
        ::close(ends[1]);
        const Outcome outcome =
            runCli({"save", root, "--order", "/dev/fd/" + std::to_string(ends[0]), "--dry-run"});
        ::close(ends[0]);
        EXPECT_EQ(outcome.code, kExitOk) << outcome.err;
        EXPECT_EQ(outcome.out, plan);
    }
    {
        SCOPED_TRACE("a folder is no order file");
        const Outcome outcome =
            runCli({"save", root, "--order", elsewhere.path().string(), "--dry-run"});
        EXPECT_EQ(outcome.code, kExitFailure);
        EXPECT_NE(outcome.err.find("无法读取顺序文件"), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find("这是一个文件夹，不是文件"), std::string::npos) << outcome.err;
    }
}
#endif

#ifndef _WIN32
// While it lives, the process can open no more files: its limit is its lowest free descriptor.
class NoFreeDescriptors {
  public:
    NoFreeDescriptors() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        const int lowest = ::dup(2);
        ::close(lowest);
        rlimit tight = saved_;
        tight.rlim_cur = static_cast<rlim_t>(lowest);
        ::setrlimit(RLIMIT_NOFILE, &tight);
    }
    ~NoFreeDescriptors() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    NoFreeDescriptors(const NoFreeDescriptors&) = delete;
    NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

  private:
    rlimit saved_{};
};

// A card whose folder cannot be listed (here: no file may be opened any more, as with a low
// "ulimit -n") is said to be unreadable, with the reason; it is no empty card, and no order file
// is wrong for it.
TEST_F(SaveRecoverTest, ACardThatCannotBeListedIsSaidToBeUnreadable) {
    const fs::path order = elsewhere.file("order.txt");
    test::writeBytes(order, "c.wma\nb.mp3\na.wav\n");
    const std::vector<std::vector<std::string>> commands = {
        {"save", "ROOT", "--order", order.string(), "--yes"},
        {"save", "ROOT", "--sort", "file", "--dry-run"},
        {"list", "ROOT"},
        {"export", "ROOT"},
    };
    const auto on = [](std::vector<std::string> arguments, const fs::path& card) {
        arguments[1] = card.string();
        return arguments;
    };
    for (const auto& arguments : commands) {
        SCOPED_TRACE(arguments[0] + " " + arguments.back());
        // First on a card of its own with files to spare: the sanitizers' checks open files the
        // first time they meet a type, and would fail for themselves.
        test::TempDir spare;
        fillCard(spare.path());
        runCli(on(arguments, spare.path()));
        test::TempDir caseCard;
        fillCard(caseCard.path());
        const auto before = snapshot(caseCard.path());
        Outcome outcome;
        {
            NoFreeDescriptors none;
            outcome = runCli(on(arguments, caseCard.path()));
        }
        EXPECT_EQ(outcome.code, kExitFailure);
        EXPECT_NE(outcome.err.find("无法读取内存卡：打开的文件太多"), std::string::npos)
            << outcome.err;
        EXPECT_EQ(outcome.err.find("顺序文件与曲目列表不符"), std::string::npos) << outcome.err;
        EXPECT_TRUE(outcome.out.empty()) << outcome.out;
        EXPECT_EQ(snapshot(caseCard.path()), before);
    }
}
#endif

TEST_F(SaveRecoverTest, TheConfirmationDecidesAtATerminal) {
    const auto before = snapshot(card.path());
    for (const char* answer : {"n\n", "\n", "", "maybe\n"}) {
        const Outcome outcome = runCli({"save", root}, answer);
        EXPECT_EQ(outcome.code, kExitFailure) << answer;
        EXPECT_NE(outcome.err.find(toUtf8(kSaveConfirmationText)), std::string::npos);
        EXPECT_NE(outcome.err.find("已取消"), std::string::npos);
        EXPECT_EQ(snapshot(card.path()), before);
    }
    // The names follow the listing's order, which is the folder's.
    std::set<std::string> expected;
    std::istringstream listed(runCli({"list", root}).out);
    for (std::string line; std::getline(listed, line);) {
        const auto tab = line.find('\t');
        expected.insert(line.substr(0, tab) +
                        line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1));
    }
    ASSERT_EQ(expected.size(), 3u);
    const Outcome outcome = runCli({"save", root}, "y\n");
    EXPECT_TRUE(outcome.code == kExitOk || outcome.code == kExitOrderNotKept) << outcome.err;
    EXPECT_EQ(namesIn(card.path()), expected);
}

TEST_F(SaveRecoverTest, ProgressIsDrawnInPlaceOnlyOnATerminal) {
    std::istringstream in;
    std::ostringstream out, err;
    Console terminal{in, out, err, false, true};
    const int code = run({"save", root, "--yes"}, terminal);
    EXPECT_TRUE(code == kExitOk || code == kExitOrderNotKept) << err.str();
    // Three tracks: six steps, each bar redrawn over the last, and a line end after the last.
    const std::string bars = err.str().substr(0, err.str().find('\n') + 1);
    EXPECT_EQ(bars.rfind("\r[", 0), 0u) << bars;
    EXPECT_NE(bars.find("] 1/6 16%"), std::string::npos) << bars;
    EXPECT_NE(bars.find("\r[##############################] 6/6 100%\n"), std::string::npos)
        << bars;
    EXPECT_EQ(bars.find('\n'), bars.size() - 1);

    // Without a terminal, the error stream holds nothing but messages.
    const Outcome quiet = runCli({"save", root, "--yes"});
    EXPECT_EQ(quiet.err.find('\r'), std::string::npos) << quiet.err;
}

TEST_F(SaveRecoverTest, RecoverFinishesOrUndoesAndSaysWhenThereIsNothing) {
    Outcome outcome = runCli({"recover", root});
    EXPECT_EQ(outcome.code, kExitOk);
    EXPECT_EQ(outcome.out, "没有需要恢复的内容\n");

    leaveUnfinishedSave(card.path());
    outcome = runCli({"recover", root}, "x\n");  // no choice made: nothing happens
    EXPECT_EQ(outcome.code, kExitFailure);
    EXPECT_TRUE(fs::exists(card.file("cytempfile")));

    outcome = runCli({"recover", root}, "u\n");
    EXPECT_EQ(outcome.code == kExitOk || outcome.code == kExitOrderNotKept, true) << outcome.err;
    EXPECT_EQ(namesIn(card.path()), (std::set<std::string>{"a.wav", "b.mp3", "c.wma"}));
    EXPECT_EQ(test::readBytes(card.file("b.mp3")), "audio of b.mp3");

    leaveUnfinishedSave(card.path());
    outcome = runCli({"recover", root, "--finish"});
    EXPECT_EQ(outcome.code == kExitOk || outcome.code == kExitOrderNotKept, true) << outcome.err;
    EXPECT_EQ(namesIn(card.path()), (std::set<std::string>{"1a.wav", "2b.mp3", "c.wma"}));
    EXPECT_EQ(test::readBytes(card.file("2b.mp3")), "audio of b.mp3");
    EXPECT_NE(outcome.out.find("完成"), std::string::npos) << outcome.out;

    // A file another program left in the temporary folder goes back without a question.
    fs::create_directory(card.file("cytempfile"));
    test::writeBytes(card.file("cytempfile") / "left.mp3", "left");
    outcome = runCli({"recover", root});
    EXPECT_EQ(outcome.code, kExitOk) << outcome.err;
    EXPECT_EQ(test::readBytes(card.file("left.mp3")), "left");
    EXPECT_FALSE(fs::exists(card.file("cytempfile")));
}

// An unfinished save that keeps the names: the question says a finish renames nothing, and it
// does not.
TEST_F(SaveRecoverTest, RecoverTellsThatAFinishOfKeptNamesRenamesNothing) {
    Journal journal;
    journal.keepNames = true;
    journal.tracks = {{1, 1, u"a.wav", u"a.wav"}, {2, 0, u"b.mp3", u"b.mp3"}};
    const fs::path temporary = card.file(toUtf8(kTemporaryFolderName));
    fs::create_directory(temporary);
    ASSERT_TRUE(writeJournal(nativeFileSystem(), fromUtf8(temporary.string()), journal));
    fs::rename(card.file("b.mp3"), temporary / toUtf8(scratchName(1)));

    const Outcome outcome = runCli({"recover", root}, "f\n");
    EXPECT_NE(outcome.err.find("完成保存：曲目按新的顺序排列，文件名不变"), std::string::npos)
        << outcome.err;
    EXPECT_TRUE(outcome.code == kExitOk || outcome.code == kExitOrderNotKept) << outcome.err;
    EXPECT_NE(outcome.out.find("文件名不变"), std::string::npos) << outcome.out;
    EXPECT_EQ(namesIn(card.path()), (std::set<std::string>{"a.wav", "b.mp3", "c.wma"}));
    EXPECT_EQ(test::readBytes(card.file("b.mp3")), "audio of b.mp3");
}

TEST_F(SaveRecoverTest, ASaveOrRecoveryWhileAnotherRunsIsRefused) {
    // What a running save holds: the card's lock (held by any process, this one included).
    leaveUnfinishedSave(card.path());
    const auto before = snapshot(card.path());
    {
        const auto held = nativeFileSystem().lockExclusive(fromUtf8(root));
        ASSERT_NE(held, nullptr);
        for (const auto& arguments : {std::vector<std::string>{"save", root, "--yes"},
                                      std::vector<std::string>{"recover", root, "--undo"},
                                      std::vector<std::string>{"list", root}}) {
            SCOPED_TRACE(arguments[0]);
            const Outcome outcome = runCli(arguments);
            EXPECT_EQ(outcome.code, kExitFailure);
            EXPECT_NE(outcome.err.find("另一个保存正在进行"), std::string::npos) << outcome.err;
            EXPECT_EQ(snapshot(card.path()), before);
        }
    }
    // Once the other has ended (the folder here may keep no entry order: 3 is no refusal).
    const int code = runCli({"recover", root, "--undo"}).code;
    EXPECT_TRUE(code == kExitOk || code == kExitOrderNotKept) << code;
}

TEST_F(SaveRecoverTest, RecoverExitsFourWhenTheJournalNamesTracksTheCardLacks) {
    leaveUnfinishedSave(card.path());
    fs::remove(card.path() / "a.wav");  // gone meanwhile
    const Outcome outcome = runCli({"recover", root, "--finish"});
    EXPECT_EQ(outcome.code, kExitTracksLeftOut);
    EXPECT_NE(outcome.out.find("a.wav"), std::string::npos) << outcome.out;
    EXPECT_TRUE(fs::exists(card.path() / "2b.mp3"));
}

// A few bytes cut off one copy of the journal: the other copy still tells every name.
TEST_F(SaveRecoverTest, OneDamagedJournalCopyIsReadFromTheOther) {
    leaveUnfinishedSave(card.path());
    const fs::path journal = card.path() / toUtf8(kTemporaryFolderName) / toUtf8(kJournalFileName);
    fs::resize_file(journal, fs::file_size(journal) - 4);
    const Outcome outcome = runCli({"recover", root, "--finish"});
    EXPECT_TRUE(outcome.code == kExitOk || outcome.code == kExitOrderNotKept) << outcome.err;
    EXPECT_TRUE(fs::exists(card.path() / "1a.wav"));
    EXPECT_TRUE(fs::exists(card.path() / "2b.mp3"));
    EXPECT_FALSE(fs::exists(card.path() / toUtf8(kTemporaryFolderName)));
}

TEST_F(SaveRecoverTest, ADamagedJournalIsKeptUntilScratchNamesAreAskedFor) {
    leaveUnfinishedSave(card.path());
    for (const char16_t* name : {kJournalFileName, kJournalCopyName}) {
        const fs::path copy = card.path() / toUtf8(kTemporaryFolderName) / toUtf8(name);
        fs::resize_file(copy, fs::file_size(copy) - 4);
    }
    const auto before = snapshot(card.path());
    for (const char* mode : {"--finish", "--undo"}) {
        const Outcome outcome = runCli({"recover", root, mode});
        EXPECT_EQ(outcome.code, kExitFailure);
        EXPECT_NE(outcome.err.find("保存日志已损坏"), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find(toUtf8(scratchName(1))), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find("--keep-scratch-names"), std::string::npos);
        EXPECT_EQ(snapshot(card.path()), before);
    }
    const Outcome asked = runCli({"recover", root, "--keep-scratch-names"});
    EXPECT_EQ(asked.code, kExitOk) << asked.err;
    EXPECT_TRUE(fs::exists(card.path() / toUtf8(scratchName(1))));
    EXPECT_FALSE(fs::exists(card.path() / toUtf8(kTemporaryFolderName)));
}

using test::id3v1Tag;

// What a save prints after placing is the card's listing as `list` gives it at once afterwards:
// every name in the folder's order with the tags its file holds, those the save rewrote too.
TEST_F(SaveRecoverTest, TheListingAfterASaveIsTheCardsListing) {
    const std::string audio(200, '\x55');
    const std::vector<std::pair<std::string, std::string>> files = {
        {"b.mp3", audio + id3v1Tag(u"画眉叫声", u"山野")},
        {"07a.mp3", audio + id3v1Tag(u"竹鸡", u"录音")},
        {"c.mp3", audio},
        {"d.wav", "wave"},
        {"e.mp3.wma", audio + id3v1Tag(u"两行", u"一名")},  // an MP3 row and a WMA row
        {"notes.txt", "not a track"}};
    const struct {
        std::vector<std::string> options;
        std::string shown;  // a text the listing must hold
    } cases[] = {
        {{"--sort", "title"}, "画眉叫声\t山野"},
        {{"--sort", "file:desc"}, "竹鸡\t录音"},
        {{"--sort", "file", "--clear-tags"}, "\t翠羽电媒\n"},
    };
    for (const auto& c : cases) {
        test::TempDir fresh;
        for (const auto& [name, bytes] : files) {
            test::writeBytes(fresh.file(name), bytes);
        }
        std::vector<std::string> arguments = {"save", fresh.path().string(), "--yes"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Outcome saved = runCli(arguments);
        // This file system may keep no entry order (3); a WMA name without ASF bytes takes no
        // stamp (4). Every file has its new name either way.
        EXPECT_TRUE(saved.code == kExitOk || saved.code == kExitOrderNotKept ||
                    saved.code == kExitTracksLeftOut)
            << saved.code << saved.err;
        const Outcome listed = runCli({"list", fresh.path().string()});
        ASSERT_EQ(listed.code, kExitOk) << listed.err;
        EXPECT_EQ(saved.out, listed.out) << c.options.back();
        EXPECT_NE(saved.out.find(c.shown), std::string::npos) << saved.out;
        EXPECT_EQ(std::count(saved.out.begin(), saved.out.end(), '\n'), 6) << saved.out;
    }
}

}  // namespace
}  // namespace cuiyu::cli
