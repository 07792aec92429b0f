#pragma once
// The reachability probe of the maker's site: one HTTP GET of the site root, judged by the status
// text of the reply's status line alone.
//
// It runs on the window thread without blocking it and gives up after a time bound, so the main
// window shows at once however slow or absent the network is. The answer arrives once, through
// finished(). Redirects are not followed (a "302" answer itself counts as reachable), nothing is
// cached, and every failure (no connection, TLS refused, bound reached, no status line) is false.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>

class QNetworkProxy;
class QTcpSocket;

namespace cuiyu::online {

inline constexpr char kProbeAgent[] = "InetURL:/1.0";
inline constexpr std::chrono::milliseconds kProbeBound{5000};

// The status text of an HTTP status line exactly as the server sent it: what stands between the
// blank after the version and the blank that opens the reason phrase (a blank followed by more
// than blanks), or the rest of the line when there is no reason phrase. Nothing is trimmed:
// "HTTP/1.1 200  OK" and "HTTP/1.1 200 " both give "200 ". Empty for a line that is no status line.
QString statusText(const QByteArray& statusLine);

// Exactly "200" or "302".
bool isReachableStatus(const QString& statusText);

class TSiteProbe : public QObject {
    Q_OBJECT

  public:
    explicit TSiteProbe(QObject* parent = nullptr);

    // Starts the probe of address (http or https). Call once; finished() follows exactly once,
    // never from within this call.
    void CheckOffline(const QUrl& address, std::chrono::milliseconds bound = kProbeBound);

    bool isFinished() const { return finished_; }
    bool online() const { return online_; }

  signals:
    // online: the site answered with status text "200" or "302".
    void finished(bool online);

  private:
    void connectThrough(const QNetworkProxy& proxy, bool secure);
    void sendRequest();
    void readStatusLine();
    void finish(bool online);

    QUrl address_;
    QTcpSocket* socket_ = nullptr;
    QTimer bound_;
    QByteArray received_;
    bool started_ = false;
    bool finished_ = false;
    bool online_ = false;
};

}  // namespace cuiyu::online
