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
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QStyleFactory>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidget>
#ifdef KY_DEMO_QML
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSharedPointer>
#endif

#include <cstdio>
#include <limits>
#include <string>

#include "kycpuinfoex.h"
#include "kycpuinfownd.h"
#include "kycpuinfowidget.h"
#include "kycpumodelname.h"
#include "kydarkpalette.h"
#include "kyfleetcpuwnd.h"
#include "kymaccpustatus.h"
#include "kycpuusagemodel.h"
#include "kytranslator.h"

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

// Where each shown cell lies in the window, by its processor's number, so
// that a picture of it can be read back (the end-to-end test does).
void printCellGeometry(const QWidget &window, const KyCpuInfoWnd &panel)
{
    int i = 0;
    for (const KyCpuInfoWidget *cell : panel.findChildren<KyCpuInfoWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QPoint topLeft = cell->mapTo(&window, QPoint(0, 0));
        if (cell->isVisibleTo(&panel))
            std::printf("cell %d: %d %d %d %d\n", i, topLeft.x(), topLeft.y(), cell->width(), cell->height());
        ++i;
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
const QCommandLineOption qmlOption(
    QStringLiteral("qml"),
    QStringLiteral("Show the meter as a Qt Quick scene (the CpuMeter item of the KyCpuUsage QML module) "
                   "with the total under it, instead of the widgets."));

const QCommandLineOption tooltipOption(
    QStringLiteral("tooltip"),
    QStringLiteral("With --screenshot: hover processor <n>'s cell (from 0) at the first refresh, so that its "
                   "tooltip is up, and put the tooltip window's own picture to the right of the window's in the "
                   "saved PNG (a tooltip is a window of its own, which no grab of the main window holds). Its "
                   "text is printed too, one 'tooltip: ' line each. The busiest tasks and the temperature come "
                   "with the tooltip's second look, one refresh later, so --after must be 2 or more."),
    QStringLiteral("n"));

const QCommandLineOption affinityOption(
    QStringLiteral("affinity"),
    QStringLiteral("Show only the processors this program may run on (its CPU affinity, as taskset or a "
                   "container's cpuset sets it), the total over them."));

const QCommandLineOption darkOption(
    QStringLiteral("dark"),
    QStringLiteral("Fusion style with a dark palette, and the meter's colours taken from it."));
const QCommandLineOption stackedOption(
    QStringLiteral("stacked"),
    QStringLiteral("Stack the panel's bars by mode, bottom to top: user, nice, system, iowait, irq, "
                   "softirq and steal, each in its own colour (the panel only, not --qml or --fleet)."));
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
        "second; where the program's cgroup sets a CPU quota, a line says how much of it\n"
        "is used. With --screenshot it saves a PNG of the window after --after refreshes\n"
        "and exits, so it runs headless (QT_QPA_PLATFORM=offscreen, or under Xvfb)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(screenshotOption);
    parser.addOption(afterOption);
    parser.addOption(fleetOption);
    parser.addOption(qmlOption);
    parser.addOption(darkOption);
    parser.addOption(stackedOption);
    parser.addOption(affinityOption);
    parser.addOption(selectorOption);
    parser.addOption(labelNameOption);
    parser.addOption(tooltipOption);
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

// --tooltip: the processor whose cell is hovered, or -1 without the
// option; false, with a message, for a number that names no cell or an
// --after too early for the tooltip's second look.
bool tooltipCell(const QCommandLineParser &parser, int after, int *cpu)
{
    *cpu = -1;
    if (!parser.isSet(tooltipOption))
        return true;
    bool ok = false;
    const int n = parser.value(tooltipOption).toInt(&ok);
    if (!ok || n < 0 || n >= CKyCpuInfoEx::GetCpuNumber()) {
        std::fprintf(stderr, "kycpuusage-demo: --tooltip wants a processor from 0 to %d\n",
                     CKyCpuInfoEx::GetCpuNumber() - 1);
        return false;
    }
    if (after < 2) {
        std::fprintf(stderr, "kycpuusage-demo: --tooltip wants --after 2 or more: the busiest tasks come with "
                             "the tooltip's second look\n");
        return false;
    }
    *cpu = n;
    return true;
}

// Hovers the cell as the mouse would: the panel answers the help event
// with the cell's tooltip, and brings it up to date at each refresh while
// it stays up.
void hoverCell(KyCpuInfoWnd &panel, int cpu)
{
    const QList<KyCpuInfoWidget *> cells = panel.findChildren<KyCpuInfoWidget *>(QString(), Qt::FindDirectChildrenOnly);
    if (cpu >= cells.size())
        return;
    KyCpuInfoWidget *cell = cells.at(cpu);
    const QPoint centre = cell->rect().center();
    QHelpEvent event(QEvent::ToolTip, centre, cell->mapToGlobal(centre));
    QCoreApplication::sendEvent(cell, &event);
}

// The tooltip window shown now, or null.
QWidget *shownTooltip()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->windowType() == Qt::ToolTip && top->isVisible())
            return top;
    return nullptr;
}

// As saveScreenshot(), with the shown tooltip's picture to the right of the
// window's, top-aligned, on the window's background; prints the tooltip's
// text. Ends the program with 1 when no tooltip is up.
bool saveScreenshotWithTooltip(QWidget &window, const QString &file)
{
    QWidget *tip = shownTooltip();
    if (!tip || QToolTip::text().isEmpty()) {
        std::fprintf(stderr, "kycpuusage-demo: the cell's tooltip is not up\n");
        QCoreApplication::exit(1);
        return false;
    }
    const QPixmap main = window.grab();
    const QPixmap hover = tip->grab();
    const qreal ratio = main.devicePixelRatio();
    const int gap = 8;
    const QSize logical(window.width() + gap + tip->width(), qMax(window.height(), tip->height()));
    QPixmap picture(logical * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(window.palette().color(QPalette::Window));
    {
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, main);
        painter.drawPixmap(window.width() + gap, 0, hover);
    }
    if (!picture.save(file, "PNG")) {
        std::fprintf(stderr, "kycpuusage-demo: cannot write %s\n", qPrintable(file));
        QCoreApplication::exit(1);
        return false;
    }
    std::printf("screenshot: %s %d %d\n", qPrintable(file), picture.width(), picture.height());
    std::printf("window: %d %d\n", main.width(), main.height());
    for (const QString &line : QToolTip::text().split(QLatin1Char('\n')))
        std::printf("tooltip: %s\n", qPrintable(line));
    return true;
}

// Ends the program with 2 once the last of after refreshes, intervalMs
// apart, is well overdue (what names the refresh that did not come). A
// QTimer waits at most INT_MAX ms, 24.8 days: a longer wait is refused,
// with a message, and false.
bool giveUpLate(QCoreApplication &app, int after, qint64 intervalMs, const char *what)
{
    const qint64 wait = (qint64(after) + 10) * intervalMs;
    if (wait > std::numeric_limits<int>::max()) {
        const qint64 most = std::numeric_limits<int>::max() / intervalMs - 10;
        std::fprintf(stderr, "kycpuusage-demo: --after wants %lld refreshes at most when they come %lld ms apart\n",
                     static_cast<long long>(most), static_cast<long long>(intervalMs));
        return false;
    }
    QTimer::singleShot(int(wait), &app, [what]() {
        std::fprintf(stderr, "kycpuusage-demo: no %s came; giving up\n", what);
        QCoreApplication::exit(2);
    });
    return true;
}

// --fleet: one row per machine that the source reports, in a window of its
// own; with --screenshot, the picture is taken after --after answers.
int runFleet(QApplication &app, const QCommandLineParser &parser, const QString &screenshot, int after, bool dark)
{
    KyFleetCpuWnd fleet;
    fleet.setColorsFromPalette(dark);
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
    if (!screenshot.isEmpty() && !giveUpLate(app, after, fleet.interval(), "answer"))
        return 1;
    fleet.setSource(QUrl::fromUserInput(parser.value(fleetOption)));
    fleet.show();
    return app.exec();
}

// --qml: the same meter from QML. The module is looked for where the
// build tree and an installed package put it, relative to this program,
// before Qt's own import path.
#ifdef KY_DEMO_QML
const char kQmlScene[] = R"(
import QtQuick 2.15
import QtQuick.Window 2.15
import KyCpuUsage 1.0

Window {
    visible: true
    title: "libkycpuusage demo: QML"
    width: Math.min(Math.max(360, meter.implicitWidth + 18), 1200)
    height: 80
    Column {
        anchors.fill: parent
        anchors.margins: 9
        spacing: 6
        CpuMeter {
            id: meter
            objectName: "meter"
            width: parent.width
        }
        Text {
            text: meter.total === "" ? "CPU: waiting for the first refresh" : meter.total
            font.bold: true
            font.pointSize: 13
        }
    }
}
)";

int runQml(QApplication &app, const QString &screenshot, int after)
{
    QQmlApplicationEngine engine;
    const QString here = QCoreApplication::applicationDirPath();
    for (const char *relative : { KY_DEMO_QML_IMPORT_INSTALLED, KY_DEMO_QML_IMPORT_BUILD })
        engine.addImportPath(here + QLatin1Char('/') + QLatin1String(relative));
    engine.loadData(QByteArray(kQmlScene));
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    QObject *meter = window ? window->findChild<QObject *>(QStringLiteral("meter")) : nullptr;
    if (!meter) {
        std::fprintf(stderr, "kycpuusage-demo: the KyCpuUsage QML module could not be loaded\n");
        return 1;
    }
    // The meter's own model says when a refresh is done, with the total.
    auto *model = meter->property("model").value<KyCpuUsageModel *>();
    if (!model) {
        std::fprintf(stderr, "kycpuusage-demo: the CpuMeter has no model\n");
        return 1;
    }
    int refreshes = 0;
    QObject::connect(model, &KyCpuUsageModel::refreshed, window, [&]() {
        // One grab: it is answered later, and a refresh may come first.
        if (screenshot.isEmpty() || ++refreshes != after)
            return;
        // The scene's content rendered afresh, newest samples included
        // (grabWindow() gives nothing under Qt 5's software scene graph).
        QSharedPointer<QQuickItemGrabResult> grab = window->contentItem()->grabToImage();
        if (!grab) {
            std::fprintf(stderr, "kycpuusage-demo: cannot grab the window\n");
            QCoreApplication::exit(1);
            return;
        }
        QObject::connect(grab.data(), &QQuickItemGrabResult::ready, window, [grab, model, &screenshot]() {
            const QImage picture = grab->image();
            if (!picture.save(screenshot, "PNG")) {
                std::fprintf(stderr, "kycpuusage-demo: cannot write %s\n", qPrintable(screenshot));
                QCoreApplication::exit(1);
                return;
            }
            std::printf("screenshot: %s %d %d\n", qPrintable(screenshot), picture.width(), picture.height());
            std::printf("rows: %d\n", model->rowCount());
            std::printf("total: %s\n", qPrintable(model->total()));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    });
    if (!screenshot.isEmpty() && !giveUpLate(app, after, model->interval(), "refresh"))
        return 1;
    return app.exec();
}
#endif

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
    // The library's texts (hover texts, screen-reader names, the fleet's
    // status) in the user's language, as any host gets them.
    KyInstallTranslator();
    QCommandLineParser parser;
    describe(parser);
    parser.process(app);
    const bool dark = parser.isSet(darkOption);
    if (dark) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(kyDarkPalette());
    }

    const QString screenshot = parser.value(screenshotOption);
    bool afterOk = false;
    const int after = parser.value(afterOption).toInt(&afterOk);
    if (!afterOk || after < 1) {
        std::fprintf(stderr, "kycpuusage-demo: --after wants a whole number of refreshes, 1 or more\n");
        return 1;
    }
    if (parser.isSet(stackedOption) && (parser.isSet(qmlOption) || parser.isSet(fleetOption)))
        std::fprintf(stderr, "kycpuusage-demo: --stacked stacks the panel's bars; --qml and --fleet draw them plain\n");
    if (parser.isSet(qmlOption)) {
#ifdef KY_DEMO_QML
        return runQml(app, screenshot, after);
#else
        std::fprintf(stderr, "kycpuusage-demo: built without Qt Quick: --qml is not available\n");
        return 1;
#endif
    }
    if (parser.isSet(fleetOption))
        return runFleet(app, parser, screenshot, after, dark);
    int tooltip = -1;
    if (!tooltipCell(parser, after, &tooltip))
        return 1;

    // The panel refreshes every second.
    if (!screenshot.isEmpty() && !giveUpLate(app, after, 1000, "refresh"))
        return 1;

    QWidget window;
    window.setWindowTitle(QStringLiteral("libkycpuusage demo"));
    auto *layout = new QVBoxLayout(&window);

    auto *panel = new KyCpuInfoWnd;
    panel->setColorsFromPalette(dark);
    panel->setStackedModes(parser.isSet(stackedOption));
    if (parser.isSet(affinityOption))
        panel->setProcessorScope(KyCpuUsageModel::AllowedProcessors);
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
    // The cgroup's quota, when one applies: hidden until the model has a
    // share to tell.
    auto *quota = new QLabel;
    quota->hide();
    layout->addWidget(quota);
    QObject::connect(panel->usageModel(), &KyCpuUsageModel::quotaChanged, quota, [quota, panel]() {
        setTextIfChanged(quota, panel->quotaText());
        quota->setVisible(!quota->text().isEmpty());
    });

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
        ++refreshes;
        if (tooltip >= 0 && refreshes == 1)
            hoverCell(*panel, tooltip);
        if (screenshot.isEmpty() || refreshes < after)
            return;
        if (!(tooltip >= 0 ? saveScreenshotWithTooltip(window, screenshot) : saveScreenshot(window, screenshot)))
            return;
        printCellGeometry(window, *panel);
        std::printf("total: %s\n", qPrintable(total->text()));
        if (!panel->quotaText().isEmpty())
            std::printf("%s\n", qPrintable(panel->quotaText()));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });


    window.show();
    return app.exec();
}
