#include "online/SystemProxy.h"

#include <QFuture>
#include <QNetworkProxyFactory>
#include <QPromise>

#include <memory>
#include <thread>

namespace cuiyu::online {

void lookUpSystemProxy(const QUrl& url, QObject* context,
                       std::function<void(const QNetworkProxy&)> done) {
    auto promise = std::make_shared<QPromise<QNetworkProxy>>();
    promise->start();
    promise->future().then(context,
                           [done = std::move(done)](const QNetworkProxy& proxy) { done(proxy); });
    // A lookup that never ends keeps only its own thread; the program does not wait for it.
    std::thread([promise, url] {
        const QList<QNetworkProxy> proxies =
            QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
        promise->addResult(proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy)
                                             : proxies.first());
        promise->finish();
    }).detach();
}

}  // namespace cuiyu::online
