/*
 * Runs one HTTP request over a plain or TLS socket and reduces its outcome to a bool. CheckOffline
 * starts the timer and the proxy lookup, connectThrough opens the socket, sendRequest writes once
 * the connection stands, and readStatusLine judges the first line of the reply. Failures, the time
 * bound and the verdict all meet in finish(), where finished_ lets only the first of them through.
 */
#include "online/SiteProbe.h"

#include <QMetaObject>
#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpSocket>

#include "online/SystemProxy.h"

namespace cuiyu::online {

namespace {

// A status line longer than this is no status line.
constexpr qsizetype kMaxStatusLine = 8192;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

QString statusText(const QByteArray& statusLine) {
    QByteArray line = statusLine;
    if (line.endsWith('\n')) {
        line.chop(1);
    }
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    if (!line.startsWith("HTTP/")) {
        return {};
    }
    const qsizetype versionEnd = line.indexOf(' ');
    if (versionEnd < 0) {
        return {};
    }
    const QByteArray rest = line.mid(versionEnd + 1);
    // For "302 Found" the blank at index 3 precedes a letter, so "302" is returned. The bound i +
    // 1 keeps the look ahead inside the text, so a blank at the very end never counts as a
    // separator.
    for (qsizetype i = 0; i + 1 < rest.size(); ++i) {
        if (rest[i] == ' ' && !isBlank(rest[i + 1])) {
            return QString::fromLatin1(rest.left(i));
        }
    }
    return QString::fromLatin1(rest);
}

bool isReachableStatus(const QString& text) {
    // The comparison is exact, so "200 " with a blank left on it does not count as reachable.
    return text == QLatin1String("200") || text == QLatin1String("302");
}

TSiteProbe::TSiteProbe(QObject* parent) : QObject(parent) {
    bound_.setSingleShot(true);
    connect(&bound_, &QTimer::timeout, this, [this] { finish(false); });
}

void TSiteProbe::CheckOffline(const QUrl& address, std::chrono::milliseconds bound) {
    if (started_) {
        return;
    }
    started_ = true;
    address_ = address;
    const QString scheme = address.scheme().toLower();
    const bool secure = scheme == QLatin1String("https");
    if ((!secure && scheme != QLatin1String("http")) || address.host().isEmpty() ||
        (secure && !QSslSocket::supportsSsl())) {
        // Queued, so that a caller may still connect to finished() after this call returns.
        QMetaObject::invokeMethod(
            this, [this] { finish(false); }, Qt::QueuedConnection);
        return;
    }

    // Started before the lookup, so the bound covers the wait for the proxy as well as the
    // connection and the reply.
    bound_.start(bound);
    lookUpSystemProxy(address, this, [this, secure](const QNetworkProxy& proxy) {
        connectThrough(proxy, secure);
    });
}

void TSiteProbe::connectThrough(const QNetworkProxy& proxy, bool secure) {
    if (finished_) {
        return;  // the bound was reached while the proxy was looked up
    }
    socket_ = secure ? new QSslSocket(this) : new QTcpSocket(this);
    socket_->setProxy(proxy);
    connect(socket_, &QAbstractSocket::errorOccurred, this, [this] { finish(false); });
    connect(socket_, &QIODevice::readyRead, this, &TSiteProbe::readStatusLine);
    // A server that closes before a whole status line has come counts as a failure.
    connect(socket_, &QAbstractSocket::disconnected, this, [this] { finish(false); });
    if (secure) {
        auto* ssl = static_cast<QSslSocket*>(socket_);
        // With TLS the request must wait for the handshake; at connected() the channel is not yet
        // encrypted.
        connect(ssl, &QSslSocket::encrypted, this, &TSiteProbe::sendRequest);
        ssl->connectToHostEncrypted(address_.host(), static_cast<quint16>(address_.port(443)));
    } else {
        connect(socket_, &QAbstractSocket::connected, this, &TSiteProbe::sendRequest);
        socket_->connectToHost(address_.host(), static_cast<quint16>(address_.port(80)));
    }
}

void TSiteProbe::sendRequest() {
    QByteArray host = address_.host(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 host without brackets, but the Host header needs them: ::1 with port 8080
    // becomes [::1]:8080.
    if (host.contains(':')) {
        host = '[' + host + ']';
    }
    if (address_.port() != -1) {
        host += ':' + QByteArray::number(address_.port());
    }
    QByteArray path = address_.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty()) {
        path = "/";
    }
    if (address_.hasQuery()) {
        path += '?' + address_.query(QUrl::FullyEncoded).toLatin1();
    }
    // A fresh answer from the server itself, never one kept by a cache on the way.
    socket_->write("GET " + path + " HTTP/1.1\r\nHost: " + host +
                   "\r\nUser-Agent: " + QByteArray(kProbeAgent) +
                   "\r\nAccept: */*\r\nCache-Control: no-cache\r\nPragma: no-cache\r\n"
                   "Connection: close\r\n\r\n");
}

void TSiteProbe::readStatusLine() {
    if (finished_) {
        return;
    }
    // The line may arrive in pieces, so they are gathered until a line break shows up.
    received_ += socket_->readAll();
    const qsizetype end = received_.indexOf('\n');
    if (end < 0) {
        if (received_.size() > kMaxStatusLine) {
            finish(false);
        }
        return;
    }
    finish(isReachableStatus(statusText(received_.left(end + 1))));
}

void TSiteProbe::finish(bool online) {
    if (finished_) {
        return;
    }
    // Set before the socket is touched and the signal sent, so a nested call returns at once.
    finished_ = true;
    online_ = online;
    bound_.stop();
    if (socket_ != nullptr) {
        // Cut off first, because abort() can itself emit disconnected(). The deletion is deferred
        // since this may be running inside one of the socket's own signals.
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
    emit finished(online);
}

}  // namespace cuiyu::online
