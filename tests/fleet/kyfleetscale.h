// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// A generated fleet served by a real Prometheus: node_cpu_seconds_total of
// many machines written as OpenMetrics, backfilled into a TSDB with
// promtool and served read-only on a free loopback port, stopped again by
// its process id; or the same series imported into a real VictoriaMetrics
// through its /api/v1/import/prometheus. Every processor's busy fraction is
// known (fraction()), so what a meter shows can be checked whatever the
// timing. It may also hold, as a server with recording rules does, one
// recorded busy fraction per machine (recorded), and the raw counters of
// only the busiest machines (rawMachines). Shared by the scale test and the
// fleet benchmark.
#ifndef KYFLEETSCALE_H
#define KYFLEETSCALE_H

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

class KyFleetScale
{
public:
    static constexpr const char *kPromtool = "/usr/bin/promtool";
    static constexpr const char *kPrometheus = "/usr/bin/prometheus";
    static constexpr const char *kVictoriaMetrics = "/usr/bin/victoria-metrics";

    int machines = 200;
    int cpus = 2;
    int stepSeconds = 10;
    // Samples per series, the last aheadSeconds after now, so the data
    // stays current for as long as a run takes.
    int points = 100;
    int aheadSeconds = 240;
    // The time the data was written at, in seconds since the epoch.
    qint64 writtenAt = 0;
    // Served by VictoriaMetrics instead of Prometheus, with these flags
    // besides the fixture's own.
    bool victoria = false;
    QStringList victoriaFlags;
    // A recorded series of each machine's mean() by this name, as the
    // rules file records it; none when empty.
    QString recorded;
    // The processors' counters of only this many of the busiest machines;
    // all of them when negative.
    int rawMachines = -1;
    QString error;

    ~KyFleetScale() { stop(); }

    static bool installed() { return QFile::exists(QLatin1String(kPromtool)) && QFile::exists(QLatin1String(kPrometheus)); }
    static bool victoriaInstalled() { return QFile::exists(QLatin1String(kVictoriaMetrics)); }

    static QString label(int m) { return QStringLiteral("node-%1").arg(m, 5, 10, QLatin1Char('0')); }

    // The busy fraction of processor c of machine m; -1 for one that never
    // runs (its counters do not move). Three decimals, so every counter
    // below is exact as written. Past 997 machines the step between
    // processors grows, so the busiest machines' means stay apart: tied
    // rows would be chosen afresh by every top query.
    static double fraction(int m, int c)
    {
        if (c == 1 && m % 10 == 3)
            return -1;
        return double((m * 37 + c * (11 + m / 997)) % 997) / 1000.0;
    }

    // The machine's mean over the processors that run.
    double mean(int m) const
    {
        double sum = 0;
        int n = 0;
        for (int c = 0; c < cpus; ++c) {
            if (fraction(m, c) >= 0) {
                sum += fraction(m, c);
                ++n;
            }
        }
        return n ? sum / n : 0;
    }

    // Writes the series, backfills them into dir/tsdb and serves them; for
    // VictoriaMetrics, starts it on dir/victoria and imports them.
    bool start(const QString &dir)
    {
        if (victoria)
            return startVictoria(dir);
        const QString text = dir + QStringLiteral("/fleet.om");
        if (!write(text))
            return false;
        QProcess promtool;
        promtool.setProcessChannelMode(QProcess::MergedChannels);
        promtool.start(QLatin1String(kPromtool), {QStringLiteral("tsdb"), QStringLiteral("create-blocks-from"),
                                                  QStringLiteral("openmetrics"), text, dir + QStringLiteral("/tsdb")});
        if (!promtool.waitForFinished(-1) || promtool.exitCode() != 0) {
            error = QStringLiteral("promtool failed: ") + QString::fromLocal8Bit(promtool.readAll().right(2000));
            return false;
        }
        QFile::remove(text);
        QFile config(dir + QStringLiteral("/prometheus.yml"));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write("global:\n  scrape_interval: 15s\n"); // nothing to scrape: the data is all there
        config.close();
        return serve(QLatin1String(kPrometheus), dir + QStringLiteral("/prometheus-%1.log"), [&](quint16 p) {
            return QStringList{QStringLiteral("--config.file=") + config.fileName(),
                               QStringLiteral("--storage.tsdb.path=") + dir + QStringLiteral("/tsdb"),
                               QStringLiteral("--storage.tsdb.retention.time=1y"),
                               QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(p)};
        }, QStringLiteral("/-/ready"));
    }

    void stop()
    {
        if (server.state() == QProcess::NotRunning)
            return;
        server.terminate();
        if (!server.waitForFinished(10000)) {
            server.kill();
            server.waitForFinished(5000);
        }
    }

    QUrl url(const QString &path = QString()) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
    }

    quint16 port = 0;
    QProcess server;

private:
    // Starts program on a free loopback port (tried three times) until
    // readyPath answers 200; its output goes to log, %1 the port.
    template<typename Args>
    bool serve(const QString &program, const QString &log, Args &&args, const QString &readyPath)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            port = probe.serverPort();
            probe.close();
            server.setProcessChannelMode(QProcess::MergedChannels);
            server.setStandardOutputFile(log.arg(port));
            server.start(program, args(port));
            if (!server.waitForStarted(5000))
                continue;
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 60000 && server.state() == QProcess::Running) {
                if (status(readyPath) == 200)
                    return true;
                QThread::msleep(200);
            }
            stop();
        }
        error = program + QStringLiteral(" did not come up");
        return false;
    }

    bool startVictoria(const QString &dir)
    {
        // No result cache: every query is computed as the first one is.
        return serve(QLatin1String(kVictoriaMetrics), dir + QStringLiteral("/victoria-%1.log"), [&](quint16 p) {
            return QStringList{QStringLiteral("-httpListenAddr=127.0.0.1:%1").arg(p),
                               QStringLiteral("-storageDataPath=") + dir + QStringLiteral("/victoria"),
                               QStringLiteral("-retentionPeriod=1y"), QStringLiteral("-search.disableCache"),
                               QStringLiteral("-search.latencyOffset=1s")}
                 + victoriaFlags;
        }, QStringLiteral("/health")) && import() && post(QStringLiteral("/internal/force_flush"), {});
    }

    // Sends the series in pieces of about 64 MB of text.
    bool import()
    {
        QByteArray piece;
        bool ok = true;
        generate([&](const char *line, int size) {
            piece.append(line, size);
            if (piece.size() >= (64 << 20)) {
                ok = ok && post(QStringLiteral("/api/v1/import/prometheus"), piece);
                piece.clear();
            }
        }, true);
        return ok && (piece.isEmpty() || post(QStringLiteral("/api/v1/import/prometheus"), piece));
    }

    bool post(const QString &path, const QByteArray &body)
    {
        QNetworkAccessManager nam;
        QNetworkRequest request(url(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/plain"));
        QNetworkReply *reply = body.isEmpty() ? nam.get(request) : nam.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (code / 100 != 2)
            error = QStringLiteral("victoria-metrics refused %1: %2 %3").arg(path).arg(code).arg(QString::fromUtf8(reply->readAll().left(500)));
        delete reply;
        return code / 100 == 2;
    }

    int status(const QString &path) const
    {
        QNetworkAccessManager nam;
        QNetworkRequest request(url(path));
        request.setTransferTimeout(1000);
        QNetworkReply *reply = nam.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        delete reply;
        return code;
    }

    bool write(const QString &path)
    {
        std::FILE *f = std::fopen(QFile::encodeName(path).constData(), "w");
        if (!f) {
            error = QStringLiteral("cannot write ") + path;
            return false;
        }
        std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
        generate([f](const char *line, int size) { std::fwrite(line, 1, std::size_t(size), f); }, false);
        const bool ok = std::fflush(f) == 0;
        std::fclose(f);
        if (!ok)
            error = QStringLiteral("cannot write ") + path;
        return ok;
    }

    // The series, line by line: OpenMetrics (seconds, families whole, an
    // EOF) for promtool, or the text format with milliseconds for an
    // import.
    template<typename Sink>
    void generate(Sink &&out, bool milliseconds)
    {
        // Shares of a step: user, system and steal of the busy time; idle
        // and iowait of the rest; nice, irq and softirq never move.
        static const char *const modes[] = {"user", "system", "steal", "idle", "iowait", "nice", "irq", "softirq"};
        static const double shares[] = {0.5, 0.3, 0.2, 0.75, 0.25, 0, 0, 0};
        writtenAt = QDateTime::currentSecsSinceEpoch();
        const qint64 end = writtenAt + aheadSeconds;
        const qint64 first = end - qint64(points - 1) * stepSeconds;
        const qint64 unit = milliseconds ? 1000 : 1;
        // The busiest first, by mean.
        std::vector<int> order(static_cast<std::size_t>(machines));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return mean(a) > mean(b); });
        if (rawMachines >= 0 && rawMachines < machines)
            order.resize(std::size_t(rawMachines));
        char line[512];
        auto put = [&](int n) { out(line, std::min(n, int(sizeof line) - 1)); };
        if (!milliseconds)
            put(std::snprintf(line, sizeof line, "# TYPE node_cpu_seconds counter\n"));
        for (int k = 0; k < points; ++k) {
            const qint64 t = (first + qint64(k) * stepSeconds) * unit;
            for (int m : order) {
                const QByteArray name = label(m).toLatin1();
                for (int c = 0; c < cpus; ++c) {
                    const double busy = fraction(m, c);
                    for (int i = 0; i < 8; ++i) {
                        double per = 0;
                        if (busy >= 0)
                            per = (i < 3 ? busy : i < 5 ? 1 - busy : 0) * shares[i] * stepSeconds;
                        put(std::snprintf(line, sizeof line,
                                          "node_cpu_seconds_total{cpu=\"%d\",instance=\"%s\",job=\"node\",mode=\"%s\"} %.6f %lld\n", c,
                                          name.constData(), modes[i], 1000.0 + per * k, (long long)t));
                    }
                }
            }
        }
        if (!recorded.isEmpty()) {
            const QByteArray record = recorded.toLatin1();
            if (!milliseconds)
                put(std::snprintf(line, sizeof line, "# TYPE %s gauge\n", record.constData()));
            for (int k = 0; k < points; ++k) {
                const qint64 t = (first + qint64(k) * stepSeconds) * unit;
                for (int m = 0; m < machines; ++m)
                    put(std::snprintf(line, sizeof line, "%s{instance=\"%s\",job=\"node\"} %.6f %lld\n", record.constData(),
                                      label(m).toLatin1().constData(), mean(m), (long long)t));
            }
        }
        if (!milliseconds)
            put(std::snprintf(line, sizeof line, "# EOF\n"));
    }
};

#endif // KYFLEETSCALE_H
