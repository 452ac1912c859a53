// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The fleet's requests on the wire: sending, the body cap, what a failed
// request says, and the credentials sent with each.
#include "kyfleettransport_p.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "kyfleetjson_p.h"
#include "kyfleetlabel_p.h"
#include "kyfleetsource.h"
#include "kykernelfile_p.h"
#include "kylocale_p.h"

namespace kyfleet {

namespace {

// A credential as read from a file ends in a newline that is no part of it.
QString withoutFinalNewline(QString text)
{
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    else if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

// A CR or LF would end the header line and start another of the sender's
// choosing; no other control character belongs in a header either.
bool holdsControl(const QString &text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

} // namespace

Transport::Transport(QObject *parent) : QObject(parent), m_nam(new QNetworkAccessManager(this)) {}

Transport::~Transport()
{
    abandon();
}

void Transport::get(const QUrl &url, const QByteArray &accept, int timeoutMs, Done done)
{
    abandon();
    QNetworkRequest request(url);
    m_timeout = timeoutMs;
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Accept", accept);
    // Asked for by name, the encoding is left to us: Qt would inflate on
    // the GUI thread, the parse job does it on the pool.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    if (!m_authorization.isEmpty())
        request.setRawHeader("Authorization", m_authorization);
    m_tooLarge = false;
    m_received = QByteArray();
    m_done = std::move(done);
    QNetworkReply *r = m_nam->get(request);
    m_reply = r;
    // Qt hands the body on in pieces of at most this, so the cap below is
    // checked as the body comes, endless chunks included. One chunk is the
    // exception: Qt's network thread reads it on for as long as the socket
    // has more, holding all it read and signalling nothing, so a peer that
    // keeps the socket full (sends faster than that thread reads) grows the
    // process until it pauses; no setting of a reply bounds that.
    r->setReadBufferSize(qint64(1) << 20);
    connect(r, &QNetworkReply::metaDataChanged, this, [this, r]() {
        const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
        if (m_reply == r && length.isValid() && length.toLongLong() > m_maxBody)
            tooLarge(r);
    });
    connect(r, &QNetworkReply::readyRead, this, [this, r]() {
        if (m_reply == r)
            take(r);
    });
    connect(r, &QNetworkReply::finished, this, [this, r]() { finished(r); });
}

void Transport::abandon()
{
    if (!m_reply)
        return;
    QNetworkReply *r = m_reply;
    m_reply = nullptr;
    m_done = nullptr;
    r->disconnect(this);
    r->abort();
    m_received = QByteArray();
    r->deleteLater();
}

// Moves what came into our buffer, within the cap.
void Transport::take(QNetworkReply *r)
{
    if (m_tooLarge)
        return;
    const qint64 room = m_maxBody - qint64(m_received.size());
    if (r->bytesAvailable() > room) {
        tooLarge(r);
        return;
    }
    m_received += r->readAll();
}

void Transport::tooLarge(QNetworkReply *r)
{
    m_tooLarge = true;
    m_received = QByteArray();
    r->abort();
}

void Transport::finished(QNetworkReply *r)
{
    if (m_reply != r)
        return;
    m_reply = nullptr;
    r->deleteLater();
    Response response;
    // Errors below 200 are the connection's (refused, timed out, TLS,
    // proxy), whatever status line came before them, and so is any error
    // after a 200 (the body broke off); the rest are what Qt makes of an
    // HTTP status, which is reported as it came.
    const int code = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = r->error();
    if (m_tooLarge) {
        response.kind = Response::Kind::TooLarge;
    } else if (code == 0 || (error != QNetworkReply::NoError && (code == 200 || error < 200))) {
        response.kind = Response::Kind::Connection;
        response.reason = networkReason(r, response.overrun);
    } else {
        take(r);
        response.kind = m_tooLarge ? Response::Kind::TooLarge : Response::Kind::Http;
        response.code = code;
        response.body = std::exchange(m_received, QByteArray());
        response.encoding = encodingOf(r->rawHeader("Content-Encoding"));
        response.reason = boundedText(r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
                                      int(kMaxServerTextChars));
    }
    m_received = QByteArray();
    const Done done = std::exchange(m_done, nullptr);
    if (done)
        done(response);
}

QString Transport::networkReason(QNetworkReply *r, bool &overrun) const
{
    switch (r->error()) {
    //: Why a fleet meter shows no data: the metrics server refused the network connection.
    case QNetworkReply::ConnectionRefusedError: return KyFleetSource::tr("connection refused");
    //: Why a fleet meter shows no data: the metrics server's name could not be resolved.
    case QNetworkReply::HostNotFoundError: return KyFleetSource::tr("host not found");
    //: Why a fleet meter shows no data.
    case QNetworkReply::RemoteHostClosedError: return KyFleetSource::tr("connection closed by the server");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        overrun = true;
        //: Why a fleet meter shows no data; %1 is a time in milliseconds.
        return KyFleetSource::tr("no answer within %1 ms").arg(kyi18n::numberLocale().toString(m_timeout));
    case QNetworkReply::SslHandshakeFailedError:
        //: Why a fleet meter shows no data; %1 is the network library's own explanation.
        return KyFleetSource::tr("TLS handshake failed: %1").arg(r->errorString());
    default: return r->errorString();
    }
}

bool Transport::setBearerToken(const QString &token)
{
    m_tokenFile.clear();
    return useToken(token);
}

bool Transport::setBearerTokenFile(const QString &path)
{
    m_tokenFile = path;
    m_tokenStamped = false;
    return readTokenFile();
}

bool Transport::setBasicAuth(const QString &user, const QString &password)
{
    const QString u = withoutFinalNewline(user);
    const QString p = withoutFinalNewline(password);
    m_tokenFile.clear();
    m_authorization.clear();
    m_refused.clear();
    if (holdsControl(u) || holdsControl(p)) {
        m_refused = KyFleetSource::tr("the user name or password holds a control character; nothing is sent");
        return false;
    }
    m_authorization = "Basic " + (u.toUtf8() + ':' + p.toUtf8()).toBase64();
    return true;
}

void Transport::clearCredentials()
{
    m_tokenFile.clear();
    m_authorization.clear();
    m_refused.clear();
}

QString Transport::refusal()
{
    if (!m_tokenFile.isEmpty())
        readTokenFile();
    return m_refused;
}

bool Transport::useToken(const QString &token)
{
    const QString t = withoutFinalNewline(token);
    m_authorization.clear();
    m_refused.clear();
    if (holdsControl(t)) {
        m_refused = KyFleetSource::tr("the bearer token holds a control character; nothing is sent");
        return false;
    }
    if (t.isEmpty()) {
        //: Why a fleet meter sends nothing: "Authorization: Bearer " with no token after it cannot work.
        m_refused = KyFleetSource::tr("the bearer token is empty; nothing is sent");
        return false;
    }
    m_authorization = "Bearer " + t.toUtf8();
    return true;
}

bool Transport::FileStamp::operator==(const FileStamp &o) const
{
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec
        && mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
}

Transport::FileStamp Transport::stampOf(const struct stat &st)
{
    FileStamp f;
    f.dev = st.st_dev;
    f.ino = st.st_ino;
    f.size = st.st_size;
    f.mtime = st.st_mtim;
    f.ctime = st.st_ctim;
    return f;
}

bool Transport::readTokenFile()
{
    // A token is a line of text; a bigger file is not one.
    constexpr std::size_t kMaxTokenFile = 64 * 1024;
    const QByteArray path = QFile::encodeName(m_tokenFile);
    // A file put in place by rename() may keep the old one's modification
    // time (cp -p, rsync -t, tar x): its inode, size or change time tell.
    struct stat now;
    if (m_tokenStamped && ::stat(path.constData(), &now) == 0 && stampOf(now) == m_tokenStamp)
        return m_refused.isEmpty();
    m_tokenStamped = false;
    // Only a regular file, opened without blocking: a FIFO would hold the
    // GUI thread until a writer came.
    struct stat opened;
    const int fd = kysys::openKernelFileAt(AT_FDCWD, path.constData(), &opened);
    std::vector<char> bytes;
    const long n = fd < 0 ? -1 : kysys::readWholeAt0(fd, bytes, kMaxTokenFile);
    if (fd >= 0)
        ::close(fd);
    if (n < 0) {
        m_authorization.clear();
        //: Why a fleet meter sends nothing; the file's name is not shown.
        m_refused = KyFleetSource::tr("the bearer token file cannot be read; nothing is sent");
        return false;
    }
    m_tokenStamped = true;
    m_tokenStamp = stampOf(opened);
    return useToken(QString::fromUtf8(bytes.data(), int(n)));
}

} // namespace kyfleet
