// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The fleet's HTTP requests: one GET outstanding at a time, with its
// transfer timeout, same-origin redirects only, the body cap checked as the
// body comes, and the credentials every request carries (a bearer token,
// given or read from a file, or basic authentication). Internal: not
// installed.
#ifndef KYFLEETTRANSPORT_P_H
#define KYFLEETTRANSPORT_P_H

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <sys/stat.h>

#include "kyfleetinflate_p.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace kyfleet {

// How a request ended.
struct Response {
    enum class Kind {
        Connection, // refused, out of time, TLS, a body that broke off
        TooLarge,   // the body passed the cap, by its length or as it came
        Http,       // a status line and a whole body
    } kind = Kind::Connection;
    // Connection: what went wrong; Http: the reason phrase, bounded.
    QString reason;
    // Connection: the request ran out of time.
    bool overrun = false;
    int code = 0;
    // Http: the body as it came over the wire, and its Content-Encoding.
    QByteArray body;
    Encoding encoding = Encoding::Identity;
};

class Transport : public QObject
{
public:
    using Done = std::function<void(Response &response)>;

    explicit Transport(QObject *parent);
    // Abandons the request still outstanding: done is never called.
    ~Transport() override;

    // Sends a GET of url, abandoning any request still outstanding, with
    // the given Accept header and transfer timeout. Asks for gzip and
    // deflate itself, so the body comes as sent: the caller inflates it off
    // the GUI thread. done is called once, unless the request is abandoned
    // first; a body past maxBodySize() is let go as it comes.
    void get(const QUrl &url, const QByteArray &accept, int timeoutMs, Done done);
    // Drops the request still outstanding, with no call of its done.
    void abandon();
    bool busy() const { return !m_reply.isNull(); }

    // Largest body in bytes that is read, 1 or more.
    void setMaxBodySize(qint64 bytes) { m_maxBody = qMax<qint64>(1, bytes); }
    qint64 maxBodySize() const { return m_maxBody; }

    // Credentials, each replacing those before. A token or a user name and
    // password lose one trailing newline; one that still holds a control
    // character, an empty token and a token file that cannot be read are
    // refused: false, and refusal() says why until credentials change.
    bool setBearerToken(const QString &token);
    // Reads the file now, and again in refusal() once it is another file
    // or changed (its inode, size, modification or change time).
    bool setBearerTokenFile(const QString &path);
    bool setBasicAuth(const QString &user, const QString &password);
    void clearCredentials();
    // Why nothing may be sent, or empty; reads a changed token file first.
    QString refusal();

private:
    struct FileStamp {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = -1;
        timespec mtime{}, ctime{};
        bool operator==(const FileStamp &o) const;
    };
    static FileStamp stampOf(const struct stat &st);

    bool useToken(const QString &token);
    bool readTokenFile();
    void take(QNetworkReply *reply);
    void tooLarge(QNetworkReply *reply);
    void finished(QNetworkReply *reply);
    QString networkReason(QNetworkReply *reply, bool &overrun) const;

    QNetworkAccessManager *m_nam;
    QPointer<QNetworkReply> m_reply;
    Done m_done;
    int m_timeout = 0; // the transfer timeout the request was sent with
    QByteArray m_received; // the body so far
    bool m_tooLarge = false;
    qint64 m_maxBody = qint64(256) << 20;

    QByteArray m_authorization;
    QString m_refused; // why nothing is sent until credentials change
    QString m_tokenFile; // read again when it is another file or changed
    bool m_tokenStamped = false; // m_tokenStamp is the file the token came from
    FileStamp m_tokenStamp;
};

} // namespace kyfleet

#endif // KYFLEETTRANSPORT_P_H
