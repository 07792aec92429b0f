#pragma once
// What the main window's controllers share: the window that owns their boxes and menus, the
// boxes themselves, the desktop's open action, the machine's file services and the tag objects.

#include <functional>
#include <memory>

#include "app/Dialogs.h"
#include "app/Shell.h"
#include "platform/FileSystem.h"
#include "tracklist/TagReader.h"

class QWidget;

namespace cuiyu {

struct WindowServices {
    QWidget* window;
    Dialogs& dialogs;
    Shell& shell;
    FileSystem& fileSystem;
    // A reader through the window's tag objects, for a listing or a keyword arrangement.
    std::function<std::unique_ptr<TrackTagReader>()> tagReader;
    // True while a save or a read runs: the commands that touch the list or the card wait.
    std::function<bool()> busy;
};

}  // namespace cuiyu
