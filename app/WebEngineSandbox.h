#pragma once
// QtWebEngine's Chromium refuses to start as root with its sandbox on ("Running as root without
// --no-sandbox is not supported") and takes the program down before its window shows. A user who
// starts the program as root (a card reader that only root may mount) gets the sandbox turned off
// instead, with a warning.

#include <QString>

namespace cuiyu {

// True when the program runs with root's rights (the effective user; never on Windows).
bool effectiveUserIsRoot();

// For root, unless the sandbox is off already (QTWEBENGINE_DISABLE_SANDBOX, or --no-sandbox in
// QTWEBENGINE_CHROMIUM_FLAGS): sets QTWEBENGINE_DISABLE_SANDBOX=1 and returns the one-line warning
// for standard error. Otherwise changes nothing and returns an empty text. Runs before the
// application object is made, since the web engine reads the setting when it starts.
QString turnOffWebEngineSandboxForRoot(bool root);

}  // namespace cuiyu
