#include "app/CardReader.h"

#include <QStringList>
#include <utility>

#include "app/CardPresence.h"
#include "app/CommandHold.h"
#include "app/ListPresenter.h"
#include "app/ListingRunner.h"
#include "app/ProgressPanel.h"
#include "app/QtText.h"
#include "app/UnsavedGuard.h"
#include "orderwriter/CardLayout.h"
#include "orderwriter/Messages.h"
#include "orderwriter/Recovery.h"
#include "orderwriter/SequenceNames.h"
#include "tracklist/Listing.h"
#include "tracklist/OrderListImport.h"

namespace cuiyu {

namespace {

// The tracks of an unfinished save that wait in the temporary folder under their scratch names.
std::size_t waitingTracks(const std::u16string& deviceRoot, FileSystem& fs) {
    std::size_t count = 0;
    if (const auto entries = fs.listFolder(inFolder(temporaryFolder(deviceRoot), u""))) {
        for (const auto& entry : *entries) {
            count += isScratchName(entry.name) ? 1 : 0;
        }
    }
    return count;
}

}  // namespace

CardReader::CardReader(TrackList& list, std::int32_t& trackCount, ListPresenter& presenter,
                       CommandHold& commands, ProgressPanel& progress, WindowServices services,
                       QObject* parent)
    : QObject(parent),
      list_(list),
      trackCount_(trackCount),
      presenter_(presenter),
      commands_(commands),
      progress_(progress),
      services_(std::move(services)),
      runner_(new ListingRunner(services_.fileSystem, this)),
      guard_(new UnsavedGuard(list, services_.dialogs, services_.window, this)),
      presence_(new CardPresence(services_.fileSystem, this)) {
    connect(runner_, &ListingRunner::finished, this, &CardReader::listingEnded);
    // Every change of the list is shown, so the guard looks at each.
    connect(&presenter_, &ListPresenter::shown, guard_, &UnsavedGuard::refresh);
    connect(guard_, &UnsavedGuard::changed, this, &CardReader::showNote);
    for (auto signal : {&CardPresence::removed, &CardPresence::returned, &CardPresence::replaced}) {
        connect(presence_, signal, this, &CardReader::showNote);
    }
}

void CardReader::readInOrder(const std::u16string& deviceRoot, std::vector<std::u16string> names) {
    writtenOrder_ = std::move(names);
    read(deviceRoot);
}

void CardReader::arrangeAs(const std::vector<std::u16string>& names) {
    std::vector<NamedLine> lines;
    for (const auto& name : names) {
        lines.push_back({lines.size() + 1, name});
    }
    const OrderListArrangement arranged = arrangeByOrderList(list_.rows(), lines);
    list_.clear();
    for (const TrackRow& row : arranged.rows) {
        list_.append(row);
    }
}

void CardReader::read(const std::u16string& deviceRoot, std::function<void()> then) {
    // Stored before read() checks for a running read, so that a read under way picks it up. It
    // replaces a follow-up that is still waiting.
    afterListing_ = std::move(then);
    read(deviceRoot);
}

void CardReader::read(const std::u16string& deviceRoot) {
    if (reading()) {
        return;
    }
    readRoot_ = deviceRoot;
    declined_.clear();
    std::unique_ptr<RecoveryJob> recovery = offerRecovery(deviceRoot);
    commands_.hold();
    progress_.startBusy();
    runner_->start(deviceRoot, services_.tagReader(), std::move(recovery));
    emit started();
}

bool CardReader::reading() const {
    return runner_->running();
}

void CardReader::waitForListing() {
    runner_->finish();
}

void CardReader::wait() {
    runner_->wait();
}

void CardReader::listingEnded() {
    if (windowClosed_) {
        return;
    }
    progress_.endBusy();
    commands_.release();
    QWidget* window = services_.window;
    if (const auto& recovery = runner_->recoveryReport()) {
        if (runner_->recovered() && recovery->listingDistrusted) {
            services_.dialogs.warning(window, qText(recovery->message));
        } else if (runner_->recovered()) {
            services_.dialogs.information(window, qText(recovery->message));
        } else {
            services_.dialogs.error(window, qText(recovery->message));
        }
    }
    if (const auto& unreadable = runner_->unreadable()) {
        // The list shown stays, with the card and the count it was read from.
        afterListing_ = nullptr;
        writtenOrder_.clear();
        FileSystem& fs = services_.fileSystem;
        const QString root = qDisplay(readRoot_);
        if (!fs.folderExists(readRoot_)) {
            services_.dialogs.error(window,
                                    QStringLiteral("无法读取“%1”：%2，或者这个文件夹已不存在。")
                                        .arg(root, qText(kCardRemovedText)));
        } else {
            services_.dialogs.error(
                window,
                QStringLiteral("无法读取“%1”%2。").arg(root, qText(reason(fs, *unreadable))));
        }
        presenter_.show();  // the track count again, in the read's notice's place
        return;
    }
    const ListingResult result = runner_->listing();
    list_ = runner_->takeList();
    // This computer's listing is not the card's order: the list shows the order the save wrote
    // or the recovery placed the tracks in, and that is the order the card holds.
    if (const auto& recovery = runner_->recoveryReport();
        recovery && runner_->recovered() && recovery->listingDistrusted) {
        arrangeAs(recovery->placedInOrder);
    } else if (!writtenOrder_.empty()) {
        arrangeAs(writtenOrder_);
    }
    writtenOrder_.clear();
    // A search that found no entry at all (an empty root) leaves the count as it was.
    if (result.searchFoundEntries) {
        trackCount_ = result.rows;
    }
    presenter_.showListing();
    guard_->takeSnapshot();
    presence_->follow(readRoot_);
    showNote();
    if (!declined_.isEmpty()) {
        services_.dialogs.information(window, std::exchange(declined_, QString()));
    }
    if (auto then = std::exchange(afterListing_, nullptr)) {
        then();
    }
}

void CardReader::showNote() {
    QStringList notes;
    if (guard_->unsaved()) {
        notes << QStringLiteral("排列未保存");
    }
    if (presence_->state() == CardPresence::State::Removed) {
        notes << qText(kCardRemovedText);
    } else if (presence_->state() == CardPresence::State::Replaced) {
        notes << QStringLiteral("已换了另一张内存卡");
    }
    progress_.setNote(notes.join(QStringLiteral("，")));
}

void CardReader::clearList() {
    list_.clear();
    presenter_.show();
    guard_->takeSnapshot();
}

QString CardReader::declinedText(std::size_t waiting, bool tracks) {
    return QStringLiteral(
               "没有恢复：临时文件夹%1中还有%2%3在等待，它们不在下面的列表中。"
               "下次读取这张卡时会再次询问是否恢复。")
        .arg(qText(kTemporaryFolderName))
        .arg(waiting)
        .arg(tracks ? QStringLiteral("首曲目") : QStringLiteral("个文件"));
}

std::unique_ptr<RecoveryJob> CardReader::offerRecovery(const std::u16string& deviceRoot) {
    Dialogs& dialogs = services_.dialogs;
    QWidget* window = services_.window;
    FileSystem& fs = services_.fileSystem;
    RecoveryJob job(fs);
    job.setDeviceRoot(deviceRoot);
    const RecoveryFinding finding = job.inspect();
    if (finding.nothingToDo()) {
        return nullptr;
    }
    if (finding.anotherJobRunning) {
        dialogs.error(window, qText(refusalText({RefusalKind::AnotherJobRunning}, fs)));
        return nullptr;
    }
    if (finding.temporaryNotAFolder) {
        // A link or mount point in the temporary folder's place: nothing is read through it.
        dialogs.error(window, qText(refusalText(
                                  {RefusalKind::TemporaryNameTaken, {kTemporaryFolderName}}, fs)));
        return nullptr;
    }
    clearList();
    if (finding.journalDamaged) {
        // The log cannot say whose the waiting files are: nothing moves without a second yes.
        dialogs.error(window, qText(refusalText(
                                  finding.disagreeing.empty()
                                      ? Refusal{RefusalKind::JournalDamaged, finding.waitingFiles}
                                      : Refusal{RefusalKind::JournalDisagrees, finding.disagreeing},
                                  fs)));
        if (!dialogs.confirm(
                window,
                QStringLiteral("是否把临时文件夹中等待的%1个文件以临时文件名（如%2）移回根目录？"
                               "它们原来的文件名需要您自己改回。")
                    .arg(finding.waitingFiles.size())
                    .arg(qText(scratchName(0))))) {
            declined_ = declinedText(finding.waitingFiles.size(), false);
            return nullptr;
        }
        job.setKeepScratchNames(true);
    } else if (finding.unfinishedSave) {
        if (!dialogs.confirm(
                window, QStringLiteral("这张卡上有一次没有完成的保存（%1首曲目），是否现在恢复？")
                            .arg(finding.journaledTracks))) {
            declined_ = declinedText(waitingTracks(deviceRoot, fs), true);
            return nullptr;
        }
        const bool finish = dialogs.confirm(
            window,
            (finding.keptNames
                 ? QStringLiteral("选“是”完成这次保存：曲目按保存时的列表顺序排列，"
                                  "文件名不变。\n")
                 : QStringLiteral("选“是”完成这次保存：曲目按保存时的列表顺序改为新文件名。\n")) +
                (finding.oldOrderUnknown
                     ? QStringLiteral("选“否”撤销这次保存：曲目恢复原来的文件名，按保存前读出的"
                                      "顺序放回（那次读出的顺序是系统按新建先后列出的，不一定是"
                                      "卡上原来的顺序）。")
                     : QStringLiteral("选“否”撤销这次保存：曲目恢复原来的文件名和顺序。")));
        job.setMode(finish ? RecoveryMode::Finish : RecoveryMode::Undo);
    } else if (!finding.strayFiles.empty()) {
        if (!dialogs.confirm(window, QStringLiteral("临时文件夹%1中还有%2个文件，"
                                                    "是否把它们移回根目录？")
                                         .arg(qText(kTemporaryFolderName))
                                         .arg(finding.strayFiles.size()))) {
            declined_ = declinedText(finding.strayFiles.size(), false);
            return nullptr;
        }
    }
    // It runs on the listing's worker; its report shows when the list does.
    return std::make_unique<RecoveryJob>(std::move(job));
}

}  // namespace cuiyu
