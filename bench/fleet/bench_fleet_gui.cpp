// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// How long the fleet meter holds the GUI thread per answer, and what it
// takes over the wire, against a server that answers as Prometheus does
// for a fleet of KY_FLEET_MACHINES x KY_FLEET_CPUS (1000 x 64 by default),
// gzipped: the target list (a 15 s scrape), the whole fleet once, then the
// top rows and their processors every refresh, and the history of rows new
// to the view. The busiest set moves by one machine a refresh, so a
// history is asked every refresh too. The server runs on a thread of its
// own on a loopback port, so only the meter is measured.
//
// The widget refreshes every 2 s to gather answers quickly; the figures per
// minute are per refresh times four, the pace of the 15 s scrape the
// target list gives, which the widget follows by default.
//
// bench_fleet_gui [answers [rows [hidden]]]: rows sets maxRows (16 by
// default); with a third argument the widget is not shown, which leaves
// out painting the shown cells (rows x processors of them).

#include <QDateTime>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "kyfakehttp.h"
#include "kyfleetpromanswers_p.h"
#include "kyfleetcpuwnd.h"
#include "kyfleethold_p.h"

namespace {

constexpr int kRefreshesPerMinute = 4; // one per 15 s scrape

// What the server sent for one kind of request, each answer's bytes.
struct Sent {
    std::vector<double> wire; // head and gzipped body
    std::vector<double> inflated;
};

class Server : public QTcpServer
{
public:
    int machines = 1000;
    int cpus = 64;
    int rows = 16;
    QMutex mutex;
    std::map<QByteArray, Sent> sent; // guarded by mutex
    int refresh = 0; // the top queries so far

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *s = new QTcpSocket(this);
        s->setSocketDescriptor(handle);
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        auto request = std::make_shared<QByteArray>();
        connect(s, &QTcpSocket::readyRead, s, [this, s, request]() {
            *request += s->readAll();
            if (!request->contains("\r\n\r\n"))
                return;
            const QByteArray target = request->split(' ').value(1);
            QByteArray kind;
            const QByteArray body = answer(QUrl::fromEncoded("http://127.0.0.1" + target), kind);
            const QByteArray gz = KyFakeHttp::compressed(body, 16 + MAX_WBITS);
            const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Type: application/json\r\n"
                                    "Vary: Accept-Encoding\r\nDate: Fri, 25 Dec 2026 06:00:00 GMT\r\nContent-Length: "
                                  + QByteArray::number(gz.size()) + "\r\nConnection: close\r\n\r\n";
            {
                QMutexLocker lock(&mutex);
                Sent &k = sent[kind];
                k.wire.push_back(double(head.size() + gz.size()));
                k.inflated.push_back(double(body.size()));
            }
            s->write(head);
            s->write(gz);
            s->disconnectFromHost();
        });
    }

private:
    // The busiest machines of this refresh: a run of rows that moves on by
    // one machine each time.
    std::vector<int> topRows() const
    {
        std::vector<int> out;
        for (int i = 0; i < std::min(rows, machines); ++i)
            out.push_back((refresh + i) % machines);
        return out;
    }

    QByteArray answer(const QUrl &url, QByteArray &kind)
    {
        const QUrlQuery items(url);
        const QString query = items.queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (url.path().endsWith(QLatin1String("/targets"))) {
            kind = "targets";
            return kypromanswers::targets(machines, "15s");
        }
        std::vector<int> asked = kypromanswers::machinesAskedFor(query);
        if (url.path().endsWith(QLatin1String("/query_range"))) {
            kind = "history";
            return kypromanswers::range(asked, cpus, refresh, items.queryItemValue(QStringLiteral("start")).toLongLong(),
                                         items.queryItemValue(QStringLiteral("end")).toLongLong(),
                                         items.queryItemValue(QStringLiteral("step")).toLongLong());
        }
        if (query.startsWith(QLatin1String("topk("))) {
            kind = "top";
            ++refresh;
            return kypromanswers::top(topRows(), machines, cpus, refresh, now);
        }
        if (asked.empty()) {
            kind = "whole fleet";
            for (int m = 0; m < machines; ++m)
                asked.push_back(m);
        } else {
            kind = "rows";
        }
        return kypromanswers::perCpu(asked, cpus, refresh, now);
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "1");
    KyFleetHoldApplication app(argc, argv);
    const int answers = argc > 1 ? std::max(3, atoi(argv[1])) : 12;

    QThread serverThread;
    auto *server = new Server;
    server->machines = kyFleetEnvInt("KY_FLEET_MACHINES", 1000);
    server->cpus = kyFleetEnvInt("KY_FLEET_CPUS", 64);
    server->rows = argc > 2 ? std::max(1, atoi(argv[2])) : 16;
    server->listen(QHostAddress::LocalHost, 0);
    const quint16 port = server->serverPort();
    server->moveToThread(&serverThread);
    QObject::connect(&serverThread, &QThread::finished, server, &QObject::deleteLater);
    serverThread.start();

    KyFleetCpuWnd w;
    w.setInterval(2000);
    w.setMaxRows(server->rows);
    w.resize(800, 600);
    if (argc <= 3)
        w.show();

    int seen = 0;
    QString failures;
    QObject::connect(&w, &KyFleetCpuWnd::answered, [&](bool ok) {
        app.answered(ok);
        if (!ok)
            failures += QStringLiteral("\n  ") + w.statusText();
        if (++seen == answers)
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
    w.setSource(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    app.exec();
    // The server is idle now: the widget asks nothing until its next refresh.
    std::map<QByteArray, Sent> sent;
    {
        QMutexLocker lock(&server->mutex);
        sent = server->sent;
    }
    serverThread.quit();
    serverThread.wait();

    std::printf("fleet: %d machines x %d processors, %d rows shown%s\n", server->machines, server->cpus,
                w.maxRows(), argc > 3 ? ", not shown" : "");
    std::printf("%-12s %8s %18s %18s\n", "request", "count", "median wire KB", "median inflated KB");
    for (const auto &k : sent)
        std::printf("%-12s %8zu %18.1f %18.1f\n", k.first.constData(), k.second.wire.size(),
                    kyQuantile(k.second.wire, 0.5) / 1e3, kyQuantile(k.second.inflated, 0.5) / 1e3);
    // A refresh once the server chooses the rows: top, rows and the history
    // of the one row new to the view; the first histories (all rows new)
    // are outnumbered by the later ones.
    const double perRefresh = kyQuantile(sent["top"].wire, 0.5) + kyQuantile(sent["rows"].wire, 0.5)
                            + kyQuantile(sent["history"].wire, 0.5);
    std::printf("steady: %.1f KB a refresh, %.3f MB a minute at a 15 s scrape; once at the start (targets, whole "
                "fleet): %.1f KB\n",
                perRefresh / 1e3, perRefresh * kRefreshesPerMinute / 1e6,
                (kyQuantile(sent["targets"].wire, 1) + kyQuantile(sent["whole fleet"].wire, 1)) / 1e3);

    std::printf("each answer's hold, ms (other events):");
    for (const KyFleetHoldApplication::Hold &h : app.holds)
        std::printf(" %.1f (%.1f)", h.answerMs, h.otherMs);
    std::printf("\n");
    const KyHoldFigures f = kyHoldFigures(app.holds);
    std::printf("%d answers, %d good%s\n", f.answers, f.good, qPrintable(failures));
    std::printf("GUI thread held per answer: first (makes the rows) %.2f ms; later median %.2f ms, p95 %.2f ms, "
                "max %.2f ms\n",
                f.firstMs, f.medianMs, f.p95Ms, f.maxMs);
    std::printf("other events (painting the cells, timers) per answer: median %.2f ms, max %.2f ms\n",
                f.otherMedianMs, f.otherMaxMs);
    std::printf("status: %s\n", qPrintable(w.statusText()));
    return f.good == f.answers ? 0 : 1;
}
