// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// One refresh of the meter as the timer drives it: a sample of the fixture
// machine, every cell fed, the signal, and the repaint of the shown panel
// that follows; the same on a machine at rest, whose flat graphs need no
// repaint; the same with the bars stacked by mode; the same while a cell's
// tooltip is shown and follows the refreshes. Also checks that memory
// stays flat over a long run.
//
// BM_Refresh is the figure for a meter nobody hovers and no screen reader
// watches: set against the same benchmark built from a panel without the
// hover and accessibility calls (the kymeter:: lines in kycpuinfownd.cpp),
// it shows what those cost there.

#include <QApplication>
#include <QCoreApplication>
#include <QAccessible>
#include <QHelpEvent>
#include <QToolTip>
#include <QList>
#include <QString>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "kybenchqt.h"
#include "kycpuinfoex.h"
#include "kycpuinfownd.h"
#include "kycpuinfowidget.h"
#include "kycpuinfowidget_p.h"
#include "kyfixturemachine.h"

namespace {

// A machine of n processors whose counters move on at every step, each
// processor at its own load, so every refresh draws real bars.
class MovingMachine
{
public:
    explicit MovingMachine(int n, bool idle = false)
        : m_idle(idle)
    {
        for (int i = 0; i < n; ++i)
            m_cpus.append(KyFixtureMachine::Cpu{i, 100, 0, 100, 1000, 0, 0, 0, 0});
        m_machine.makeMachine(n);
        m_machine.use();
    }

    void step()
    {
        ++m_step;
        for (int i = 0; i < m_cpus.size(); ++i) {
            // Idle: a processor at 1 or 2 %, whose bars stay below the
            // cell's border.
            const quint64 busy = m_idle ? 1 + quint64((m_step + i) % 2)
                                        : quint64((m_step * 7 + i * 13) % 100);
            m_cpus[i].user += busy;
            m_cpus[i].idle += 100 - busy;
        }
        m_machine.setStat(m_cpus);
    }

private:
    KyFixtureMachine m_machine;
    QList<KyFixtureMachine::Cpu> m_cpus;
    quint64 m_step = 0;
    bool m_idle;
};

// The panel shown on its own, wide enough for every cell at the 40-pixel cap.
std::unique_ptr<KyCpuInfoWnd> showPanel(int n)
{
    CKyCpuInfoEx::m_nCpuNumber = 0; // count this machine's processors afresh
    std::unique_ptr<KyCpuInfoWnd> panel(new KyCpuInfoWnd);
    panel->resize(n * 40 + (n - 1) * 2 + 2, 23);
    panel->show();
    QCoreApplication::processEvents();
    return panel;
}

bool cellsAreFull(const KyCpuInfoWnd &panel, int n)
{
    const QList<KyCpuInfoWidget *> cells = panel.findChildren<KyCpuInfoWidget *>();
    if (cells.size() != n)
        return false;
    for (const KyCpuInfoWidget *cell : cells)
        if (cell->width() != 40)
            return false;
    return true;
}

// The repaint as the event loop makes it: the update request that the
// cells' updates posted, delivered to the window.
void refresh(KyCpuInfoWnd &panel)
{
    panel.showCpuUsage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

long residentKiB()
{
    long size = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &size, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void refreshes(benchmark::State &state, bool idle = false, bool cached = true, bool stacked = false)
{
    const int n = int(state.range(0));
    MovingMachine machine(n, idle);
    std::unique_ptr<KyCpuInfoWnd> panel = showPanel(n);
    panel->setStackedModes(stacked);
    if (!cellsAreFull(*panel, n)) {
        state.SkipWithError("the cells did not get their full width");
        return;
    }
    for (KyCpuInfoWidget *cell : panel->findChildren<KyCpuInfoWidget *>())
        kymeter::setCellCacheEnabled(cell, cached);
    QString last;
    QObject::connect(panel.get(), &KyCpuInfoWnd::totleCpuUsage, [&last](const QString &text) { last = text; });
    // Fill every history first, so each paint draws a full set of bars.
    for (int i = 0; i < 50; ++i) {
        machine.step();
        refresh(*panel);
    }

    for (auto _ : state) {
        state.PauseTiming();
        machine.step();
        state.ResumeTiming();
        refresh(*panel);
        benchmark::DoNotOptimize(last.constData());
    }
    state.counters["cells"] = n;
    // Compare this across the cell counts: it should not grow with them.
    state.counters["s_per_cell"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Refresh(benchmark::State &state)
{
    refreshes(state);
}

// A machine at rest: the graphs stay flat, and a refresh repaints nothing.
void BM_RefreshIdle(benchmark::State &state)
{
    refreshes(state, true);
}

// The same with every cell drawn directly, without its cache: what the
// cache saves.
void BM_RefreshDirect(benchmark::State &state)
{
    refreshes(state, false, false);
}

// Bars stacked by mode: each refresh also reads the modes and hands every
// cell its shares. Set against BM_Refresh, what stacking costs.
void BM_RefreshStacked(benchmark::State &state)
{
    refreshes(state, false, true, true);
}

// While a tooltip is shown, each refresh rebuilds it, reading that one
// processor's clock and core type.
void BM_RefreshTooltipShown(benchmark::State &state)
{
    const int n = int(state.range(0));
    MovingMachine machine(n);
    std::unique_ptr<KyCpuInfoWnd> panel = showPanel(n);
    for (int i = 0; i < 50; ++i) {
        machine.step();
        refresh(*panel);
    }
    KyCpuInfoWidget *cell = panel->findChildren<KyCpuInfoWidget *>().value(0);
    const QPoint local(cell->width() / 2, cell->height() / 2);
    QHelpEvent ask(QEvent::ToolTip, local, cell->mapToGlobal(local));
    QApplication::sendEvent(cell, &ask);
    if (!QToolTip::isVisible()) {
        state.SkipWithError("the tooltip did not show");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        machine.step();
        state.ResumeTiming();
        refresh(*panel);
    }
    const bool stillShown = QToolTip::isVisible();
    QToolTip::hideText();
    if (!stillShown)
        state.SkipWithError("the tooltip went away during the run");
    state.counters["cells"] = n;
}

// What a refresh pays for the hooks when nobody hovers and no screen reader
// is active: the two checks it makes, and per cell the event filter's look
// at each event the cell gets (one paint per refresh). Set the filtered
// event against BM_CellEventUnfiltered, the same event to a cell of no
// panel.
void BM_RefreshChecksIdle(benchmark::State &state)
{
    for (auto _ : state) {
        bool busy = QToolTip::isVisible();
        busy = QAccessible::isActive() || busy;
        benchmark::DoNotOptimize(busy);
    }
}

void cellEvent(benchmark::State &state, KyCpuInfoWidget *cell)
{
    QEvent event(QEvent::User);
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoreApplication::sendEvent(cell, &event));
}

void BM_CellEventFiltered(benchmark::State &state)
{
    MovingMachine machine(1);
    std::unique_ptr<KyCpuInfoWnd> panel = showPanel(1);
    cellEvent(state, panel->findChild<KyCpuInfoWidget *>());
}

void BM_CellEventUnfiltered(benchmark::State &state)
{
    KyCpuInfoWidget cell;
    cellEvent(state, &cell);
}

void BM_MemoryOver100kRefreshes(benchmark::State &state)
{
    const int n = int(state.range(0));
    MovingMachine machine(n);
    std::unique_ptr<KyCpuInfoWnd> panel = showPanel(n);
    for (int i = 0; i < 1000; ++i) {
        machine.step();
        refresh(*panel);
    }
    const long before = residentKiB();
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i) {
            machine.step();
            refresh(*panel);
        }
    }
    const long after = residentKiB();
    state.counters["cells"] = n;
    state.counters["rss_before_KiB"] = double(before);
    state.counters["rss_after_KiB"] = double(after);
    state.counters["rss_growth_KiB"] = double(after - before);
    // What each cell's cache costs.
    const QList<KyCpuInfoWidget *> cells = panel->findChildren<KyCpuInfoWidget *>();
    std::size_t caches = 0;
    for (const KyCpuInfoWidget *cell : cells)
        caches += kymeter::cellCacheBytes(cell);
    state.counters["cache_B_per_cell"] = cells.isEmpty() ? 0.0 : double(caches) / double(cells.size());
}

} // namespace

BENCHMARK(BM_Refresh)->Arg(4)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshStacked)->Arg(16)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshIdle)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshDirect)->Arg(16)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshTooltipShown)->Arg(4)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshChecksIdle);
BENCHMARK(BM_CellEventFiltered);
BENCHMARK(BM_CellEventUnfiltered);
BENCHMARK(BM_MemoryOver100kRefreshes)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return kyRunQtBenchmarks(argc, argv);
}
