// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// How long the fleet meter holds the GUI thread per answer at the reference
// size, 1000 machines of 64 processors, gzipped as Prometheus sends it. A
// 10 ms heartbeat timer on the GUI thread measures it: its worst lateness
// while answers come is the longest the thread was held. The server runs on
// a thread of its own on a loopback port, so only the meter is measured.
//
// bench_fleet_gui [answers [rows [hidden]]]: rows sets maxRows (16 by
// default); with a third argument the widget is not shown, which leaves
// out painting the shown cells (rows x 64 of them) and so measures what the
// answer itself costs the GUI thread.

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "kyfakehttp.h"
#include "kyfleetbody.h"
#include "kyfleetcpuwnd.h"

namespace {

// Answers every request with the next of two bodies, gzipped.
class Server : public QTcpServer
{
public:
    QByteArray bodies[2];
    int next = 0;

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *s = new QTcpSocket(this);
        s->setSocketDescriptor(handle);
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, s, [this, s]() {
            if (!s->readAll().contains("\r\n\r\n"))
                return;
            const QByteArray &b = bodies[next++ & 1];
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\n"
                     "Content-Length: " + QByteArray::number(b.size()) + "\r\nConnection: close\r\n\r\n");
            s->write(b);
            s->disconnectFromHost();
        });
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int answers = argc > 1 ? std::max(2, atoi(argv[1])) : 12;

    QThread serverThread;
    auto *server = new Server;
    const QByteArray raw0 = fleetBody(0), raw1 = fleetBody(1);
    server->bodies[0] = KyFakeHttp::compressed(raw0, 16 + MAX_WBITS);
    server->bodies[1] = KyFakeHttp::compressed(raw1, 16 + MAX_WBITS);
    std::printf("answer: %d machines x %d processors, %.1f MB, %.1f MB gzipped\n", kMachines, kCpus,
                raw0.size() / 1e6, server->bodies[0].size() / 1e6);
    server->listen(QHostAddress::LocalHost, 0);
    const quint16 port = server->serverPort();
    server->moveToThread(&serverThread);
    QObject::connect(&serverThread, &QThread::finished, server, &QObject::deleteLater);
    serverThread.start();

    KyFleetCpuWnd w;
    w.setInterval(2000);
    if (argc > 2)
        w.setMaxRows(atoi(argv[2]));
    w.resize(800, 600);
    if (argc <= 3)
        w.show();

    std::vector<double> lateness; // ms past the 10 ms each beat was due
    QElapsedTimer beat;
    QTimer heart;
    heart.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heart, &QTimer::timeout, [&]() {
        if (beat.isValid())
            lateness.push_back(std::max(0.0, beat.nsecsElapsed() / 1e6 - 10.0));
        beat.restart();
    });
    int good = 0, seen = 0;
    std::size_t from = 0;
    std::vector<double> perAnswer; // the longest hold since the answer before
    QObject::connect(&w, &KyFleetCpuWnd::answered, [&](bool ok) {
        perAnswer.push_back(from < lateness.size() ? *std::max_element(lateness.begin() + std::ptrdiff_t(from), lateness.end()) : 0.0);
        from = lateness.size();
        good += ok;
        if (++seen == answers)
            app.quit();
    });
    heart.start(10);
    w.setSource(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    app.exec();
    heart.stop();
    serverThread.quit();
    serverThread.wait();

    std::printf("longest hold per answer (ms):");
    for (double ms : perAnswer)
        std::printf(" %.1f", ms);
    std::printf("\n");
    std::sort(lateness.begin(), lateness.end());
    const auto at = [&](double q) { return lateness.empty() ? 0.0 : lateness[std::size_t(q * double(lateness.size() - 1))]; };
    std::printf("%d answers, %d good; %zu beats: GUI thread held longest %.1f ms, p99 %.1f ms, median %.2f ms\n",
                seen, good, lateness.size(), at(1.0), at(0.99), at(0.5));
    std::printf("status: %s\n", qPrintable(w.statusText()));
    return good == seen ? 0 : 1;
}
