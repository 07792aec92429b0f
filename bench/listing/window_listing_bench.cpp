// The window's listing against the command-line tool's, on the same card: the window reads the
// card as its read button does (worker thread, list shown in the view), measured as this
// process's CPU time across all its threads; `cuiyu-order list` runs as a whole process, measured
// as its CPU time. Prints the ratio; run by hand under a display:
//   scripts/run-gui-test.sh xvfb build/gui/bench/listing/window_listing_bench CARD CUIYU_ORDER
//   [RUNS]

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/Dialogs.h"
#include "app/ListView.h"
#include "app/Shell.h"
#include "app/Unit1.h"

namespace {

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double cpuOf(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds of this process's live threads, summed by thread name (the listing's workers end
// with their listings and are not among them).
std::map<std::string, double> cpuByThreadName() {
    std::map<std::string, double> byName;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) {
            continue;
        }
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        double utime = 0;
        double stime = 0;
        // After the name: state, then fields 4 to 13, then utime and stime.
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) {
                utime = std::stod(field);
            } else if (i == 15) {
                stime = std::stod(field);
            }
        }
        byName[line.substr(open + 1, close - open - 1)] += (utime + stime) / tick;
    }
    return byName;
}

// Nothing is asked: the card holds no unfinished save.
class SilentDialogs final : public cuiyu::Dialogs {
  public:
    bool confirm(QWidget*, const QString&) override { return false; }
    bool confirmDefaultNo(QWidget*, const QString&) override { return false; }
    void error(QWidget*, const QString& text) override {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    void applicationError(QWidget* w, const QString& text) override { error(w, text); }
    void information(QWidget*, const QString&) override {}
    void warning(QWidget*, const QString&) override {}
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    QString chooseFile(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString inputBox(QWidget*, const QString&, const QString&, const QString& d) override {
        return d;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CARD CUIYU_ORDER [RUNS]\n", argv[0]);
        return 2;
    }
    const QString card = QString::fromLocal8Bit(argv[1]);
    const char* cli = argv[2];
    const int runs = argc > 3 ? std::atoi(argv[3]) : 10;

    SilentDialogs dialogs;
    cuiyu::DesktopShell shell;
    TForm1 form(dialogs, shell, cuiyu::nativeFileSystem());
    form.show();
    form.openDeviceRoot(card);  // warm the caches
    form.waitForListing();
    QApplication::processEvents();

    const auto threadsStart = cpuByThreadName();
    const double windowStart = cpuOf(RUSAGE_SELF);
    const double windowThreadStart = cpuOf(RUSAGE_THREAD);
    for (int i = 0; i < runs; ++i) {
        form.Button2Click();
        form.waitForListing();
        QApplication::processEvents();  // the view lays out and paints the rows
    }
    const double window = (cpuOf(RUSAGE_SELF) - windowStart) / runs;
    const double windowThread = (cpuOf(RUSAGE_THREAD) - windowThreadStart) / runs;
    // Where the window's time went, in clock ticks' grain: the threads that live on, and the
    // rest, which is the listing's workers.
    double live = 0;
    std::string shares;
    for (const auto& [name, end] : cpuByThreadName()) {
        const auto start = threadsStart.find(name);
        const double spent = (end - (start == threadsStart.end() ? 0 : start->second)) / runs;
        live += spent;
        if (spent >= 0.0001) {
            shares += "  " + name + " " + std::to_string(1000 * spent).substr(0, 5) + " ms\n";
        }
    }
    shares += "  listing workers " + std::to_string(1000 * (window - live)).substr(0, 5) + " ms\n";

    // Spawned, not forked: a fork's copy of this large process, and the exec that throws it
    // away, would count as the command's time.
    const double cliStart = cpuOf(RUSAGE_CHILDREN);
    for (int i = 0; i < runs; ++i) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        char* const arguments[] = {const_cast<char*>(cli), const_cast<char*>("list"), argv[1],
                                   nullptr};
        pid_t child = 0;
        if (posix_spawn(&child, cli, &actions, nullptr, arguments, environ) != 0) {
            std::fprintf(stderr, "cannot start %s\n", cli);
            return 2;
        }
        posix_spawn_file_actions_destroy(&actions);
        waitpid(child, nullptr, 0);
    }
    const double command = (cpuOf(RUSAGE_CHILDREN) - cliStart) / runs;
    std::printf(
        "%d tracks: window listing %.2f ms (window thread %.2f ms), cuiyu-order list %.2f ms CPU "
        "per run: %.2fx\n",
        form.ListView1->rowCount(), 1000 * window, 1000 * windowThread, 1000 * command,
        window / command);
    std::printf("the window's listing by thread:\n%s", shares.c_str());
    return 0;
}
