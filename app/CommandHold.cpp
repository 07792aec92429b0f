/*
 * Snapshots each command's enabled state while disabling it; release() replays the snapshot and
 * empties it, so a repeated release changes nothing.
 */
#include "app/CommandHold.h"

#include <QWidget>

namespace cuiyu {

void CommandHold::hold() {
    held_.clear();
    for (QWidget* command : commands_) {
        held_.emplace_back(command, command->isEnabled());
        command->setEnabled(false);
    }
}

void CommandHold::release() {
    for (const auto& [command, enabled] : held_) {
        command->setEnabled(enabled);
    }
    held_.clear();
}

}  // namespace cuiyu
