// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The facts of a meter cell's hover text and the filter that shows it.
#include "kycputooltip_p.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QTimerEvent>
#include <QToolTip>

#include "kycellreading_p.h"
#include "kycpuinfowidget.h"
#include "kycpuinfownd.h"
#include "kyprocessorwatch_p.h"

namespace kymeter {

bool cellFacts(const KyCpuInfoWidget *cell, bool withKernel, TooltipFacts *facts,
               const kysys::ProcessorWatch *watch)
{
    const CellReading *r = cellReading(cell);
    if (!r)
        return false;
    TooltipFacts f;
    f.cpu = r->cpu;
    f.online = r->online;
    f.busy = r->busy;
    f.user = r->user;
    f.system = r->system;
    f.nice = r->nice;
    // An offline processor's text has no clock line, so nothing is read.
    if (withKernel && r->online && r->cpu >= 0) {
        kymodel::addKernelFacts(unsigned(r->cpu), &f);
        if (watch)
            addWatchFacts(*watch, unsigned(r->cpu), &f);
    }
    *facts = f;
    return true;
}

CellTooltips::CellTooltips(QObject *parent)
    : QObject(parent)
{
}

CellTooltips::~CellTooltips() = default;

bool CellTooltips::ours() const
{
    return m_cell && QToolTip::isVisible() && QToolTip::text() == m_text;
}

bool CellTooltips::lookedText(const KyCpuInfoWidget *cell, bool always, QString *text)
{
    TooltipFacts facts;
    if (!cellFacts(cell, false, &facts))
        return false;
    // An offline processor's text is one line: nothing to look at.
    if (facts.online) {
        const bool recent = m_watch && m_sinceLook.isValid() && m_sinceLook.elapsed() < kReuseLookMs;
        if (!m_watch)
            m_watch = std::make_unique<kysys::ProcessorWatch>();
        if (always || !recent) {
            m_watch->look();
            m_sinceLook.start();
        }
        m_idle.start(kIdleMs, this);
    }
    if (!cellFacts(cell, true, &facts, m_watch.get()))
        return false;
    *text = tooltipText(facts);
    return true;
}

void CellTooltips::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_idle.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    if (ours())
        return; // still up; refreshes that do not come (a stopped panel) look at nothing
    m_idle.stop();
    m_watch.reset();
    m_sinceLook.invalidate();
}

bool CellTooltips::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return false;
    KyCpuInfoWidget *cell = qobject_cast<KyCpuInfoWidget *>(watched);
    if (!cell || !cell->toolTip().isEmpty())
        return false; // a tooltip the host set on the cell wins
    QString text;
    if (!lookedText(cell, false, &text)) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    m_cell = cell;
    m_globalPos = static_cast<QHelpEvent *>(event)->globalPos();
    m_text = text;
    QToolTip::showText(m_globalPos, m_text, cell);
    return true;
}

void CellTooltips::follow()
{
    if (!ours())
        return; // gone, or another widget's tooltip is up
    QString text;
    if (!lookedText(m_cell, true, &text))
        return;
    if (text == m_text)
        return;
    m_text = text;
    QToolTip::showText(m_globalPos, m_text, m_cell);
}

void installTooltips(KyCpuInfoWnd *panel, const QList<KyCpuInfoWidget *> &cells)
{
    CellTooltips *filter = new CellTooltips(panel);
    filter->setObjectName(QStringLiteral("kycpuusage_tooltips"));
    for (KyCpuInfoWidget *cell : cells)
        cell->installEventFilter(filter);
}

namespace {

// The panel owns exactly one, made by installTooltips.
CellTooltips *tooltipsOf(const KyCpuInfoWnd *panel)
{
    for (QObject *child : panel->children())
        if (CellTooltips *filter = dynamic_cast<CellTooltips *>(child))
            return filter;
    return nullptr;
}

} // namespace

void followTooltip(KyCpuInfoWnd *panel)
{
    if (CellTooltips *filter = tooltipsOf(panel))
        filter->follow();
}

QString cellHoverText(const KyCpuInfoWidget *cell)
{
    const KyCpuInfoWnd *panel = qobject_cast<const KyCpuInfoWnd *>(cell->parentWidget());
    CellTooltips *filter = panel ? tooltipsOf(panel) : nullptr;
    QString text;
    if (filter)
        filter->lookedText(cell, false, &text);
    return text;
}

const kysys::ProcessorWatch *tooltipWatch(const KyCpuInfoWnd *panel)
{
    const CellTooltips *filter = tooltipsOf(panel);
    return filter ? filter->watch() : nullptr;
}

} // namespace kymeter
