#pragma once
// The commands held while a save or a read runs: everything that edits the list or writes to the
// card, since a file written into the root meanwhile would take a directory slot among the
// tracks. Each control is given back as it was, enabled or not.

#include <utility>
#include <vector>

class QWidget;

namespace cuiyu {

class CommandHold {
  public:
    explicit CommandHold(std::vector<QWidget*> commands) : commands_(std::move(commands)) {}

    // Remembers whether each command is enabled and disables it.
    void hold();
    // Gives each command held back its state from before.
    void release();

  private:
    std::vector<QWidget*> commands_;
    std::vector<std::pair<QWidget*, bool>> held_;
};

}  // namespace cuiyu
