#pragma once
// The proxy the system is configured for, as a browser on this machine would use it, looked up
// off the window thread: on Windows the question may go to the network for a proxy script (WPAD),
// which takes seconds, and without a name server never ends.

#include <QNetworkProxy>
#include <QObject>
#include <QUrl>

#include <functional>

namespace cuiyu::online {

// Calls done with the proxy for url (NoProxy where the system names none) on context's thread
// once the lookup has ended, and never if context is gone by then. Never from within this call.
void lookUpSystemProxy(const QUrl& url, QObject* context,
                       std::function<void(const QNetworkProxy&)> done);

}  // namespace cuiyu::online
