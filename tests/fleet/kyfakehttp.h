// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// A one-file HTTP server on a free loopback port that answers each request
// with the next canned answer and remembers the request heads, so the
// fleet widget's network paths can be driven without a real server.
#ifndef KYFAKEHTTP_H
#define KYFAKEHTTP_H

#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

// With a certificate and key, every connection is TLS.
class KyFakeHttpServer : public QTcpServer
{
public:
    QSslCertificate certificate;
    QSslKey key;

protected:
    void incomingConnection(qintptr handle) override
    {
        if (certificate.isNull()) {
            QTcpServer::incomingConnection(handle);
            return;
        }
        auto *s = new QSslSocket(this);
        if (!s->setSocketDescriptor(handle)) {
            delete s;
            return;
        }
        s->setLocalCertificate(certificate);
        s->setPrivateKey(key);
        s->startServerEncryption();
        addPendingConnection(s);
    }
};

class KyFakeHttp : public QObject
{
public:
    struct Answer {
        int code = 200;
        QByteArray reason = "OK";
        QByteArray body;
        bool hang = false; // read the request, never answer
        bool noLength = false; // no Content-Length: the body ends with the connection
        bool stall = false; // send the head and half the body, then nothing
        bool cut = false; // send the head and half the body, then close
        bool deflate = false; // sent compressed, as Content-Encoding: deflate
        bool gzip = false; // sent compressed, as Content-Encoding: gzip
        int delayMs = 0; // how long to wait before answering
        // Chunked without end: 1 MiB chunks, or one chunk claiming 2^62
        // bytes, written as fast as the client reads.
        enum Stream { Finite, EndlessChunks, HugeChunk } stream = Finite;
        // An endless body written from this processor at full speed, as a
        // server that outruns the client, until it has sent floodBytes.
        int floodCpu = -1;
        qint64 floodBytes = 0;
    };

    KyFakeHttp()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket *s = m_server.nextPendingConnection())
                serve(s);
        });
        listen(0);
    }
    ~KyFakeHttp() override
    {
        // A writer ends when the client goes; one that outlives the test's
        // client is cut off here.
        m_stop = true;
        m_server.close();
        release();
        for (QTcpSocket *s : findChildren<QTcpSocket *>())
            ::shutdown(int(s->socketDescriptor()), SHUT_RDWR);
        for (std::thread &t : m_writers)
            t.join();
    }

    // Serves https from now on, with the PEM certificate and key given.
    void useTls(const QString &certificatePath, const QString &keyPath)
    {
        QFile c(certificatePath), k(keyPath);
        if (c.open(QIODevice::ReadOnly))
            m_server.certificate = QSslCertificate(&c, QSsl::Pem);
        if (k.open(QIODevice::ReadOnly))
            m_server.key = QSslKey(&k, QSsl::Rsa, QSsl::Pem);
        m_scheme = QStringLiteral("https");
    }
    const QSslCertificate &certificate() const { return m_server.certificate; }

    bool listen(quint16 port)
    {
        release();
        return m_server.listen(QHostAddress::LocalHost, port) && (m_port = m_server.serverPort());
    }
    // Stops listening, so that a connection to the port is refused. The
    // port stays ours, bound by a socket that does not listen: a test of
    // this process or another running beside it would otherwise be free
    // to listen on it, and a client would reach that server instead.
    void close()
    {
        m_server.close();
        release();
        m_hold = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_hold, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = htons(m_port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_hold, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0)
            qWarning("the closed port %u could not be kept", unsigned(m_port));
    }
    quint16 port() const { return m_port; }
    QUrl url(const QString &path = QString()) const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(m_scheme).arg(m_port).arg(path));
    }

    // Answers in order; once they run out, the last one again. A request
    // whose path starts with a key of routes takes that route's answers
    // instead, in the same way; without a route, the Prometheus API's
    // targets, label values and query_range are 404, as an engine without
    // them answers, and the question which recorded series there are (a
    // count by __name__) has none.
    QList<Answer> answers;
    QMap<QByteArray, QList<Answer>> routes;
    QList<QByteArray> requests;
    // Bytes of endless bodies handed to the sockets so far.
    std::atomic<qint64> streamed{0};

    // The request heads for paths containing part, query strings decoded.
    QList<QByteArray> requestsFor(const QByteArray &part) const
    {
        QList<QByteArray> out;
        for (const QByteArray &r : requests) {
            const QByteArray line = QByteArray::fromPercentEncoding(r.left(r.indexOf("\r\n")));
            if (line.contains(part))
                out << line;
        }
        return out;
    }

    static Answer ok(const QByteArray &body)
    {
        Answer a;
        a.body = body;
        return a;
    }

private:
    void serve(QTcpSocket *s)
    {
        s->setParent(this);
        auto *buffer = new QByteArray;
        QObject::connect(s, &QObject::destroyed, [buffer]() { delete buffer; });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        QObject::connect(s, &QTcpSocket::readyRead, this, [this, s, buffer]() {
            buffer->append(s->readAll());
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end);
            requests << head;
            buffer->clear();
            const QByteArray path = head.mid(head.indexOf(' ') + 1).split(' ').value(0);
            QList<Answer> *from = &answers;
            for (auto it = routes.begin(); it != routes.end(); ++it)
                if (path.startsWith(it.key()))
                    from = &it.value();
            Answer missing;
            missing.code = 404;
            missing.reason = "Not Found";
            missing.body = "404 page not found\n";
            const bool api = path.contains("/api/v1/targets") || path.contains("/api/v1/query_range")
                          || path.contains("/api/v1/label/");
            Answer unrecorded;
            unrecorded.body = "{\"status\":\"success\",\"data\":{\"resultType\":\"vector\",\"result\":[]}}";
            const bool probe = path.contains("query=count%20by%20%28__name__%29");
            const Answer a = from == &answers && api   ? missing
                           : from == &answers && probe ? unrecorded
                           : from->size() > 1         ? from->takeFirst()
                                                      : from->value(0);
            if (a.hang)
                return;
            if (a.delayMs > 0) {
                QPointer<QTcpSocket> alive(s);
                QTimer::singleShot(a.delayMs, this, [this, alive, a]() {
                    if (alive)
                        answer(alive, a);
                });
                return;
            }
            answer(s, a);
        });
    }

    void answer(QTcpSocket *s, const Answer &a)
    {
        if (a.stream != Answer::Finite) {
            stream(s, a);
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(a.code) + ' ' + a.reason + "\r\n";
        QByteArray body = a.body;
        if (a.deflate) {
            body = qCompress(body).mid(4); // a zlib stream without Qt's length prefix
            out += "Content-Encoding: deflate\r\n";
        }
        if (a.gzip) {
            body = compressed(body, 16 + MAX_WBITS);
            out += "Content-Encoding: gzip\r\n";
        }
        if (!a.noLength)
            out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        if (a.stall || a.cut) {
            s->write(out + body.left(body.size() / 2));
            if (a.cut)
                s->disconnectFromHost();
            return;
        }
        s->write(out + body);
        s->disconnectFromHost();
    }

    // Written from a thread of its own, whatever the test's thread is
    // doing, as from a server elsewhere, at up to 1 MiB per 2 ms: a fast
    // network's pace, which a reader with a processor to itself keeps up
    // with. Flooding is the server that does not pace itself.
    void stream(QTcpSocket *s, const Answer &a)
    {
        const int fd = ::dup(int(s->socketDescriptor()));
        s->setReadBufferSize(1);
        const bool chunks = a.stream == Answer::EndlessChunks;
        const int cpu = a.floodCpu;
        const qint64 until = a.floodBytes;
        m_writers.emplace_back([this, fd, chunks, cpu, until]() {
            if (cpu >= 0) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                pthread_setaffinity_np(pthread_self(), sizeof one, &one);
            }
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            QByteArray head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
            if (!chunks)
                head += "4000000000000000\r\n";
            const QByteArray mib(1 << 20, ' ');
            const QByteArray piece = chunks ? "100000\r\n" + mib + "\r\n" : mib;
            bool ok = ::send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL) == head.size();
            // Flooding, the pieces go from a file by sendfile(): no copy on
            // this side, so the sender outruns any reader.
            const int file = cpu < 0 ? -1 : ::memfd_create("kyfakehttp", 0);
            if (file >= 0 && ::write(file, piece.constData(), size_t(piece.size())) != piece.size())
                ok = false;
            while (ok && !m_stop && (cpu < 0 || streamed < until)) {
                off_t from = 0;
                const ssize_t n = file >= 0 ? ::sendfile(fd, file, &from, size_t(piece.size()))
                                            : ::send(fd, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL);
                ok = n > 0;
                if (ok)
                    streamed += n;
                if (cpu < 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            if (file >= 0)
                ::close(file);
            ::close(fd);
        });
    }

public:
    // in compressed with zlib's windowBits: 16 + 15 gzip (as Prometheus
    // sends it), 15 zlib, -15 raw deflate.
    static QByteArray compressed(const QByteArray &in, int windowBits)
    {
        z_stream z{};
        deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
        QByteArray out(int(deflateBound(&z, uLong(in.size()))) + 32, Qt::Uninitialized);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        z.avail_in = uInt(in.size());
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, Z_FINISH);
        out.resize(int(z.total_out));
        deflateEnd(&z);
        return out;
    }

private:
    void release()
    {
        if (m_hold >= 0)
            ::close(m_hold);
        m_hold = -1;
    }

    KyFakeHttpServer m_server;
    std::vector<std::thread> m_writers;
    std::atomic<bool> m_stop{false};
    quint16 m_port = 0;
    int m_hold = -1; // the closed port's socket, bound and not listening
    QString m_scheme = QStringLiteral("http");
};

#endif // KYFAKEHTTP_H
