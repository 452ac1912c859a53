// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The fleet widget in a real window as answers arrive: after each answer,
// what the platform shows (grabbed from the X server under Xvfb, from the
// backing store offscreen) must be what grab() renders afresh, so the
// graphs move on screen and not only in a fresh rendering.

#include <QtTest>

#include <QSignalSpy>

#include "kyfakehttp.h"
#include "kyfleetanswers.h"
#include "kyfleetcpuwnd.h"
#include "kywindowgrab.h"

class TestKyFleetWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void graphsMoveOnScreen();
};

void TestKyFleetWindow::graphsMoveOnScreen()
{
    KyFakeHttp http;
    // Two machines; one moves on every answer, the other stays flat.
    for (int k = 0; k < 12; ++k)
        http.answers << KyFakeHttp::ok(vectorBody({{"busy", {0.1 * (k % 10), 0.9 - 0.07 * k}}, {"idle", {0.0, 1.0}}}));
    KyFleetCpuWnd w;
    w.setInterval(60000);
    w.resize(420, 90);
    w.move(30, 30);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy answered(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url(QStringLiteral("/prom/")));
    QVERIFY(answered.wait(5000));
    QImage previous = kyOnScreen(w);
    int moved = 0;
    for (int k = 1; k < 12; ++k) {
        w.refresh();
        QVERIFY(answered.wait(5000));
        QImage shown = kyOnScreen(w);
        // The rows' cells are made in events of their own: let them come.
        QTRY_COMPARE(shown = kyOnScreen(w), kyRendered(w));
        moved += shown != previous;
        previous = shown;
    }
    QVERIFY(moved >= 5);
}

QTEST_MAIN(TestKyFleetWindow)
#include "tst_kyfleetwindow.moc"
