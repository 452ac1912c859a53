// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// kycpuusage-demo: the meter panel in a window of its own, the total usage
// it emits, and the machine texts the sampler answers, all refreshed every
// second. With --screenshot it saves a picture of the window after a few
// refreshes and exits, so it also runs without a display of its own
// (QT_QPA_PLATFORM=offscreen, or under Xvfb).
#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <string>

#include "kycpuinfoex.h"
#include "kycpuinfownd.h"
#include "kycpuinfowidget.h"
#include "kycpumodelname.h"
#include "kyfleetcpuwnd.h"
#include "kymaccpustatus.h"

namespace {

QString text(void (KyMacCpuStatus::*query)(std::string &), KyMacCpuStatus &status)
{
    std::string out;
    (status.*query)(out);
    return QString::fromLocal8Bit(out.c_str());
}

// A label laid out afresh costs more than the comparison; most texts here
// stay the same from one second to the next.
void setTextIfChanged(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

// Where each cell lies in the window, so that a picture of it can be read
// back (the end-to-end test does).
void printCellGeometry(const QWidget &window, const KyCpuInfoWnd &panel)
{
    int i = 0;
    for (const KyCpuInfoWidget *cell : panel.findChildren<KyCpuInfoWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QPoint topLeft = cell->mapTo(&window, QPoint(0, 0));
        std::printf("cell %d: %d %d %d %d\n", i++, topLeft.x(), topLeft.y(), cell->width(), cell->height());
    }
}

const QCommandLineOption screenshotOption(
    QStringLiteral("screenshot"),
    QStringLiteral("Save a PNG of the window to <file> after --after refreshes, print the last total and "
                   "the cells' geometry on standard output, and exit."),
    QStringLiteral("file"));
const QCommandLineOption afterOption(QStringLiteral("after"),
                                     QStringLiteral("Refreshes (one a second) before the screenshot; default 3."),
                                     QStringLiteral("n"), QStringLiteral("3"));
const QCommandLineOption fleetOption(
    QStringLiteral("fleet"),
    QStringLiteral("Show the fleet meter for <url> instead of this machine's panel: a Prometheus server's base "
                   "URL (http://host:9090), or one node_exporter's /metrics URL. --after then counts answers."),
    QStringLiteral("url"));
const QCommandLineOption selectorOption(
    QStringLiteral("selector"),
    QStringLiteral("With --fleet and a Prometheus server: label matchers that narrow the fleet, "
                   "e.g. 'job=\"node\",env=\"prod\"'."),
    QStringLiteral("matchers"));
const QCommandLineOption labelNameOption(
    QStringLiteral("label-name"),
    QStringLiteral("With --fleet and a Prometheus server: the label that names a machine; default instance."),
    QStringLiteral("label"));

void describe(QCommandLineParser &parser)
{
    QCoreApplication::setApplicationName(QStringLiteral("kycpuusage-demo"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
    parser.setApplicationDescription(QStringLiteral(
        "Shows the libkycpuusage meter: one scrolling bar graph per processor, the total\n"
        "usage and the machine's processor, clock, load and task texts, refreshed every\n"
        "second. With --screenshot it saves a PNG of the window after --after refreshes\n"
        "and exits, so it runs headless (QT_QPA_PLATFORM=offscreen, or under Xvfb)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(screenshotOption);
    parser.addOption(afterOption);
    parser.addOption(fleetOption);
    parser.addOption(selectorOption);
    parser.addOption(labelNameOption);
}

// Saves a picture of the window and says so on standard output; on failure
// it says why and ends the program with 1. grab() paints the cells afresh,
// so the newest samples are in the picture.
bool saveScreenshot(QWidget &window, const QString &file)
{
    const QPixmap picture = window.grab();
    if (!picture.save(file, "PNG")) {
        std::fprintf(stderr, "kycpuusage-demo: cannot write %s\n", qPrintable(file));
        QCoreApplication::exit(1);
        return false;
    }
    std::printf("screenshot: %s %d %d\n", qPrintable(file), picture.width(), picture.height());
    return true;
}

// --fleet: one row per machine that the source reports, in a window of its
// own; with --screenshot, the picture is taken after --after answers.
int runFleet(QApplication &app, const QCommandLineParser &parser, const QString &screenshot, int after)
{
    KyFleetCpuWnd fleet;
    if (parser.isSet(selectorOption))
        fleet.setSelector(parser.value(selectorOption));
    if (parser.isSet(labelNameOption))
        fleet.setLabelName(parser.value(labelNameOption));
    fleet.setWindowTitle(QStringLiteral("libkycpuusage demo: fleet"));
    fleet.resize(720, 240);
    int answers = 0;
    QObject::connect(&fleet, &KyFleetCpuWnd::statusChanged, &fleet, [](const QString &status) {
        std::printf("status: %s\n", qPrintable(status));
        std::fflush(stdout);
    });
    QObject::connect(&fleet, &KyFleetCpuWnd::answered, &fleet, [&]() {
        if (screenshot.isEmpty() || ++answers < after)
            return;
        if (!saveScreenshot(fleet, screenshot))
            return;
        for (const QString &label : fleet.shownMachines())
            std::printf("row %s: %.2f%%\n", qPrintable(label), double(fleet.machineTotal(label)));
        std::fflush(stdout);
        QCoreApplication::exit(fleet.lastAnswerOk() ? 0 : 3);
    });
    if (!screenshot.isEmpty()) {
        QTimer::singleShot((after + 10) * qint64(fleet.interval()), &app, []() {
            std::fprintf(stderr, "kycpuusage-demo: no answer came; giving up\n");
            QCoreApplication::exit(2);
        });
    }
    fleet.setSource(QUrl::fromUserInput(parser.value(fleetOption)));
    fleet.show();
    return app.exec();
}

// --help and --version need no display, and a QApplication would insist on
// one before the parser could answer.
bool onlyWantsText(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--")
            break;
        if (arg == "-h" || arg == "--help" || arg == "-?" || arg == "--help-all" || arg == "-v"
            || arg == "--version")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (onlyWantsText(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCommandLineParser parser;
        describe(parser);
        parser.process(app); // prints and exits
        return 0;
    }

    QApplication app(argc, argv);
    QCommandLineParser parser;
    describe(parser);
    parser.process(app);

    const QString screenshot = parser.value(screenshotOption);
    bool afterOk = false;
    const int after = parser.value(afterOption).toInt(&afterOk);
    if (!afterOk || after < 1) {
        std::fprintf(stderr, "kycpuusage-demo: --after wants a whole number of refreshes, 1 or more\n");
        return 1;
    }
    if (parser.isSet(fleetOption))
        return runFleet(app, parser, screenshot, after);

    QWidget window;
    window.setWindowTitle(QStringLiteral("libkycpuusage demo"));
    auto *layout = new QVBoxLayout(&window);

    auto *panel = new KyCpuInfoWnd;
    layout->addWidget(panel);

    auto *total = new QLabel(QStringLiteral("CPU: waiting for the first refresh"));
    QFont big = total->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    total->setFont(big);
    // Every total ("CPU:100.00%" at the widest) fits in the room the first
    // text takes. A label of fixed size does not make the window lay itself
    // out again each time its text changes, once a second.
    total->setFixedSize(total->sizeHint());
    layout->addWidget(total);

    // A sampler of our own for the texts, as a host would have.
    KyMacCpuStatus status;
    auto *form = new QFormLayout;
    auto *name = new QLabel;
    auto *speed = new QLabel;
    auto *load = new QLabel;
    auto *tasks = new QLabel;
    form->addRow(QStringLiteral("Processor:"), name);
    form->addRow(QStringLiteral("Clock speed:"), speed);
    form->addRow(QStringLiteral("Load average:"), load);
    form->addRow(QStringLiteral("Tasks:"), tasks);
    layout->addLayout(form);
    layout->addStretch(1);

    // getCpuName answers "Unknown" by design; the model name is the real
    // one, and it does not change while we run.
    name->setText(QString::fromLocal8Bit(KyCpuModelName().c_str()));
    auto refreshTexts = [&]() {
        setTextIfChanged(speed, text(&KyMacCpuStatus::getCpuSpeed, status));
        setTextIfChanged(load, text(&KyMacCpuStatus::loadAverage, status));
        setTextIfChanged(tasks, text(&KyMacCpuStatus::currentProcessorTasks, status));
    };
    refreshTexts();

    // The load and task texts change every few seconds. Like the total,
    // each gets a fixed size that its widest text fits ("%d tasks %d
    // threads" with ten-digit counts, three loads of up to 9999.999, or
    // "No info available"), so a new text repaints the label alone.
    for (QLabel *changing : { load, tasks }) {
        const QFontMetrics metrics = changing->fontMetrics();
        int widest = 0;
        for (const QString &sample : { QStringLiteral("0000000000 tasks 0000000000 threads"),
                                       QStringLiteral("0000.000, 0000.000, 0000.000"),
                                       QStringLiteral("No info available") })
            widest = qMax(widest, metrics.horizontalAdvance(sample));
        changing->setFixedSize(widest + 2 * changing->margin() + 4, changing->sizeHint().height());
    }

    // Wide enough for every cell at the default cap, within reason.
    const int cells = CKyCpuInfoEx::GetCpuNumber();
    const QMargins m = layout->contentsMargins();
    const int panelWidth = cells * 40 + (cells - 1) * 2 + 2;
    window.resize(qBound(360, panelWidth + m.left() + m.right(), 1200), 150);

    int refreshes = 0;
    QObject::connect(panel, &KyCpuInfoWnd::totleCpuUsage, total,
                     [total](const QString &usage) { setTextIfChanged(total, usage); });
    QObject::connect(panel, &KyCpuInfoWnd::totleCpuUsage, &window, [&]() {
        refreshTexts();
        if (screenshot.isEmpty() || ++refreshes < after)
            return;
        if (!saveScreenshot(window, screenshot))
            return;
        printCellGeometry(window, *panel);
        std::printf("total: %s\n", qPrintable(total->text()));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });

    if (!screenshot.isEmpty()) {
        // A refresh comes every second; give up well after the last is due.
        QTimer::singleShot((after + 10) * 1000, &app, []() {
            std::fprintf(stderr, "kycpuusage-demo: no refresh came; giving up\n");
            QCoreApplication::exit(2);
        });
    }

    window.show();
    return app.exec();
}
