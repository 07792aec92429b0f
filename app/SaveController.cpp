#include "app/SaveController.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSettings>

#include "app/CardPresence.h"
#include "app/CardReader.h"
#include "app/CommandHold.h"
#include "app/ProgressPanel.h"
#include "app/QtText.h"
#include "app/SaveRunner.h"
#include "app/UnsavedGuard.h"
#include "online/Site.h"
#include "orderwriter/Messages.h"
#include "orderwriter/OrderNotKept.h"
#include "orderwriter/SaveJob.h"

namespace cuiyu {

namespace {

// In the program's settings file (online/Site.h).
bool keptNamesSetting() {
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope,
                             QLatin1String(online::kSettingsOrganization),
                             QLatin1String(online::kSettingsApplication));
    return settings.value(QLatin1String(kKeepNamesKey), false).toBool();
}

void setKeptNamesSetting(bool keep) {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope,
                       QLatin1String(online::kSettingsOrganization),
                       QLatin1String(online::kSettingsApplication));
    settings.setValue(QLatin1String(kKeepNamesKey), keep);
}

}  // namespace

SaveController::SaveController(const TrackList& list, const std::u16string& deviceRoot,
                               const Controls& controls, CardReader& reader, CommandHold& commands,
                               ProgressPanel& progress, WindowServices services, QObject* parent)
    : QObject(parent),
      list_(list),
      deviceRoot_(deviceRoot),
      controls_(controls),
      reader_(reader),
      commands_(commands),
      progress_(progress),
      services_(std::move(services)),
      runner_(new SaveRunner(services_.fileSystem, this)) {
    connect(runner_, &SaveRunner::progressed, this,
            [this](int done, int total) { progress_.saveProgressed(done, total); });
    connect(runner_, &SaveRunner::finished, this, &SaveController::completed);
    // The mode the user chose last; written only when the user changes it.
    controls_.keepNames->setChecked(keptNamesSetting());
    connect(controls_.keepNames, &QCheckBox::toggled, this, &setKeptNamesSetting);
}

void SaveController::save() {
    if (saving()) {
        return;
    }
    if (list_.empty()) {
        services_.dialogs.error(services_.window,
                                qText(refusalText({RefusalKind::EmptyList}, services_.fileSystem)));
        return;
    }
    if (reader_.presence().holdsSave()) {
        services_.dialogs.error(
            services_.window,
            reader_.presence().state() == CardPresence::State::Removed
                ? qText(kCardRemovedText) +
                      QStringLiteral("：请插回这张内存卡后再保存。列表中的排列仍然保留。")
                : QStringLiteral("现在插着的是另一张内存卡，列表不是它的曲目：请插回原来的内存卡"
                                 "后再保存，或者重新读取这张卡。"));
        return;
    }
    const bool keepNames = controls_.keepNames->isChecked();
    if (!services_.dialogs.confirm(
            services_.window,
            qText(kSaveConfirmationText) + QLatin1Char('\n') + qText(saveModeText(keepNames)))) {
        return;
    }
    commands_.hold();
    progress_.startSave(static_cast<int>(2 * list_.size()));
    keptNames_ = keepNames;
    runner_->start(deviceRoot_, list_.rows(), controls_.clearTags->isChecked(), keepNames);
    emit activityChanged();
}

bool SaveController::saving() const {
    return runner_->running();
}

void SaveController::waitForSave() {
    runner_->finish();
}

void SaveController::finishBeforeClose() {
    if (saving()) {
        services_.dialogs.information(services_.window,
                                      QStringLiteral("正在保存曲目顺序，保存完成后程序才会关闭。"));
        runner_->wait();  // the completion step is not run for a closing window
    }
}

void SaveController::completed() {
    if (windowClosed_) {
        return;
    }
    Dialogs& dialogs = services_.dialogs;
    QWidget* window = services_.window;
    const SaveReport& report = runner_->report();
    // Which save ran, under what it tells; a refusal changed nothing, so none ran.
    const QString mode = report.outcome == SaveOutcome::Refused
                             ? QString()
                             : QLatin1Char('\n') + qText(saveModeText(keptNames_));
    if (report.outcome == SaveOutcome::Verified && report.unstamped.empty()) {
        dialogs.information(window, qText(report.message) + mode);
    } else if (report.outcome == SaveOutcome::Failed) {
        dialogs.error(window,
                      qText(report.message) +
                          QStringLiteral("请检查内存卡后重新读取，程序会帮您完成或撤销这次保存。") +
                          mode);
    } else if (report.outcome == SaveOutcome::ListingDistrusted) {
        // Written in order, but this computer cannot read the order back: neither done nor a
        // fault of the card.
        dialogs.warning(window, qText(report.message) + mode);
    } else if (report.outcome == SaveOutcome::OrderNotKept) {
        FileSystem& fs = services_.fileSystem;
        const OrderNotKeptNotice notice =
            orderNotKeptNotice(report, fs.volumeFormat(deviceRoot_), fs);
        if (notice.warning) {
            dialogs.warning(window, qText(notice.message) + mode);
        } else {
            dialogs.error(window, qText(notice.message) + mode);
        }
    } else if (report.outcome == SaveOutcome::Refused) {
        // Nothing moved: the list keeps the arrangement, to be saved once the cause is dealt with.
        QString text = qText(report.message);
        if (!text.contains(QStringLiteral("内存卡上没有任何改动"))) {
            text += QStringLiteral("\n内存卡上没有任何改动。");
        }
        dialogs.error(window, text + QStringLiteral("列表中的排列仍然保留，处理好后可以再保存。"));
    } else {
        dialogs.error(window, qText(report.message));
    }
    if (report.outcome == SaveOutcome::Verified ||
        report.outcome == SaveOutcome::ListingDistrusted) {
        // The card holds the list's order now, also if the listing that follows cannot read it.
        reader_.guard().takeSnapshot();
    }
    progress_.endSave();
    commands_.release();
    controls_.arrangeByKeywords->setEnabled(true);
    emit activityChanged();
    if (report.outcome == SaveOutcome::ListingDistrusted) {
        // This computer's listing is not the card's order: the list shows the order the save
        // wrote, under the new names, rather than that listing as the card's.
        std::vector<std::u16string> placed;
        for (const PlannedTrack& track : planSave(list_.rows())) {
            if (!track.repeated) {
                placed.push_back(track.newfile);
            }
        }
        reader_.readInOrder(deviceRoot_, std::move(placed));
    } else if (report.outcome != SaveOutcome::Refused) {
        reader_.read(deviceRoot_);
    }
}

}  // namespace cuiyu
