#include "app/CardReader.h"

#include <utility>

#include "app/CommandHold.h"
#include "app/ListPresenter.h"
#include "app/ListingRunner.h"
#include "app/ProgressPanel.h"
#include "app/QtText.h"
#include "orderwriter/Messages.h"
#include "orderwriter/Recovery.h"
#include "orderwriter/SequenceNames.h"
#include "tracklist/Listing.h"

namespace cuiyu {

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
      runner_(new ListingRunner(services_.fileSystem, this)) {
    connect(runner_, &ListingRunner::finished, this, &CardReader::listingEnded);
}

void CardReader::read(const std::u16string& deviceRoot, std::function<void()> then) {
    afterListing_ = std::move(then);
    read(deviceRoot);
}

void CardReader::read(const std::u16string& deviceRoot) {
    if (reading()) {
        return;
    }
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
    const ListingResult result = runner_->listing();
    list_ = runner_->takeList();
    // A search that found no entry at all (no card, an empty root) leaves the count as it was.
    if (result.searchFoundEntries) {
        trackCount_ = result.rows;
    }
    presenter_.showListing();
    if (auto then = std::exchange(afterListing_, nullptr)) {
        then();
    }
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
            return nullptr;
        }
        job.setKeepScratchNames(true);
    } else if (finding.unfinishedSave) {
        if (!dialogs.confirm(
                window, QStringLiteral("这张卡上有一次没有完成的保存（%1首曲目），是否现在恢复？")
                            .arg(finding.journaledTracks))) {
            return nullptr;
        }
        const bool finish = dialogs.confirm(
            window,
            (finding.keptNames
                 ? QStringLiteral("选“是”完成这次保存：曲目按保存时的列表顺序排列，"
                                  "文件名不变。\n")
                 : QStringLiteral("选“是”完成这次保存：曲目按保存时的列表顺序改为新文件名。\n")) +
                QStringLiteral("选“否”撤销这次保存：曲目恢复原来的文件名和顺序。"));
        job.setMode(finish ? RecoveryMode::Finish : RecoveryMode::Undo);
    } else if (!finding.strayFiles.empty()) {
        if (!dialogs.confirm(window, QStringLiteral("临时文件夹%1中还有%2个文件，"
                                                    "是否把它们移回根目录？")
                                         .arg(qText(kTemporaryFolderName))
                                         .arg(finding.strayFiles.size()))) {
            return nullptr;
        }
    }
    // It runs on the listing's worker; its report shows when the list does.
    return std::make_unique<RecoveryJob>(std::move(job));
}

}  // namespace cuiyu
