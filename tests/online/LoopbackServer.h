#pragma once
// A small HTTP server on the loopback interface for the online tests. It answers each request with
// the raw bytes set for its path (status line included, exactly as given), 404 for other paths,
// and records every request it received. In silent mode it accepts connections and never answers.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

struct ReceivedRequest {
    QByteArray method;
    QByteArray target;                     // path and query as sent
    QMap<QByteArray, QByteArray> headers;  // names in lower case
};

class LoopbackServer : public QObject {
    Q_OBJECT

  public:
    explicit LoopbackServer(QObject* parent = nullptr);

    quint16 port() const { return server_.serverPort(); }
    QString address() const;  // "http://127.0.0.1:<port>"

    // The answer for a path: a status line (without line end), then a plain body.
    void answer(const QByteArray& target, const QByteArray& statusLine, const QByteArray& body = {},
                const QByteArray& extraHeaders = {});
    // An HTML page with status 200.
    void page(const QByteArray& target, const QByteArray& html);
    void setSilent(bool silent) { silent_ = silent; }

    const QList<ReceivedRequest>& requests() const { return requests_; }
    int requestsFor(const QByteArray& target) const;

  signals:
    void requestReceived(const QByteArray& target);

  private:
    void serve(QTcpSocket* socket);

    QTcpServer server_;
    QMap<QByteArray, QByteArray> answers_;
    QList<ReceivedRequest> requests_;
    bool silent_ = false;
};

// Points the program's site setting at an address (the tests' settings live in a private folder).
void pointSiteAt(const QString& address);
// A loopback port on which nothing listens.
quint16 closedPort();
