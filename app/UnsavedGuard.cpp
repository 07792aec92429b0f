/*
 * Compares row captions position by position with a stored copy and caches the result in a flag
 * that only refresh() updates. Renames and deletions patch the copy without refreshing, so a
 * refresh() must follow once the rows have changed too.
 */
#include "app/UnsavedGuard.h"

#include <algorithm>

#include "app/Dialogs.h"
#include "app/QtText.h"

namespace cuiyu {

UnsavedGuard::UnsavedGuard(const TrackList& list, Dialogs& dialogs, QWidget* window,
                           QObject* parent)
    : QObject(parent), list_(list), dialogs_(dialogs), window_(window) {}

void UnsavedGuard::takeSnapshot() {
    snapshot_.clear();
    snapshot_.reserve(list_.size());
    for (const TrackRow& row : list_.rows()) {
        snapshot_.push_back(row.caption);
    }
    refresh();
}

bool UnsavedGuard::differs() const {
    const auto& rows = list_.rows();
    if (rows.size() != snapshot_.size()) {
        return true;
    }
    // Order counts: snapshot A, B against rows B, A differs at index 0; swapping back gives false.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].caption != snapshot_[i]) {
            return true;
        }
    }
    return false;
}

void UnsavedGuard::refresh() {
    const bool now = differs();
    if (now != unsaved_) {
        // Stored before the signal, so a slot that calls unsaved() reads the new value.
        unsaved_ = now;
        emit changed(unsaved_);
    }
}

void UnsavedGuard::fileRenamed(const std::u16string& from, const std::u16string& to) {
    const auto at = std::find(snapshot_.begin(), snapshot_.end(), from);
    if (at != snapshot_.end()) {
        *at = to;
    }
}

void UnsavedGuard::fileDeleted(const std::u16string& name) {
    const auto at = std::find(snapshot_.begin(), snapshot_.end(), name);
    if (at != snapshot_.end()) {
        // Closes the gap, so the later names keep matching their rows once the list drops its row.
        snapshot_.erase(at);
    }
}

bool UnsavedGuard::mayDiscard() {
    refresh();
    return !unsaved_ || dialogs_.confirmDefaultNo(window_, qText(kDiscardArrangementQuestion));
}

}  // namespace cuiyu
