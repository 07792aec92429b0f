/*
 * Plays canned responses back over loopback sockets, so a test decides what the client sees. Each
 * connection's bytes gather in a property of its socket until the blank line that ends the
 * headers; the request is then recorded, announced and, unless the server is silent, answered once
 * before the connection is closed. All of this runs on Qt's event loop, so a test must keep that
 * loop turning, for example with QSignalSpy::wait, to get its answers.
 */
#include "LoopbackServer.h"

#include <QHostAddress>
#include <QSettings>
#include <QTcpSocket>

#include "online/Site.h"

LoopbackServer::LoopbackServer(QObject* parent) : QObject(parent) {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString LoopbackServer::address() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void LoopbackServer::answer(const QByteArray& target, const QByteArray& statusLine,
                            const QByteArray& body, const QByteArray& extraHeaders) {
    // The length is that of the body in bytes, not characters. extraHeaders goes in as given, so
    // each header in it must end with its own \r\n or it would run into Content-Length.
    answers_[target] = statusLine + "\r\n" + extraHeaders +
                       "Content-Length: " + QByteArray::number(body.size()) +
                       "\r\nConnection: close\r\n\r\n" + body;
}

void LoopbackServer::page(const QByteArray& target, const QByteArray& html) {
    answer(target, "HTTP/1.1 200 OK", html,
           "Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n");
}

int LoopbackServer::requestsFor(const QByteArray& target) const {
    int count = 0;
    for (const ReceivedRequest& request : requests_) {
        count += request.target == target ? 1 : 0;
    }
    return count;
}

void LoopbackServer::serve(QTcpSocket* socket) {
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("buffer", buffer);
        return;
    }
    socket->setProperty("buffer", buffer.mid(end + 4));
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    ReceivedRequest request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // A line with no colon, or with nothing before it, is not a header. Trimming also removes
        // the \r that splitting at \n leaves.
        if (colon > 0) {
            request.headers[lines[i].left(colon).trimmed().toLower()] =
                lines[i].mid(colon + 1).trimmed();
        }
    }
    requests_.append(request);
    emit requestReceived(request.target);
    // Checked after the request is recorded, so requestsFor() counts silent requests too.
    if (silent_) {
        return;
    }
    const auto found = answers_.constFind(request.target);
    socket->write(found != answers_.constEnd()
                      ? *found
                      : QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n"
                                   "Connection: close\r\n\r\n"));
    // Qt sends the bytes still waiting to be written before it closes the connection.
    socket->disconnectFromHost();
}

void pointSiteAt(const QString& address) {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope,
                       QLatin1String(cuiyu::online::kSettingsOrganization),
                       QLatin1String(cuiyu::online::kSettingsApplication));
    settings.setValue(QLatin1String(cuiyu::online::kSiteAddressKey), address);
    settings.sync();
}

quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    // Read before close(), since a server that is not listening reports port 0.
    const quint16 port = server.serverPort();
    server.close();
    return port;
}
