// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Accessible interfaces for the panel and its cells, and their factory.
#include "kyaccessible_p.h"
#include "kyaccessiblekeys_p.h"
#include "kybusypercent_p.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QVariant>

#include <cmath>
#include <utility>

#include "kycellreading_p.h"
#include "kycpuinfowidget.h"
#include "kycpuinfownd.h"
#include "kycputooltip_p.h"

namespace kymeter {

namespace {

// The translation context of what screen readers are told.
class KyMeterAccessible
{
    Q_DECLARE_TR_FUNCTIONS(KyMeterAccessible)
};

class PanelAccessible : public QAccessibleWidget
{
public:
    // The interface exists only once something asked for it, so following
    // the total from then on costs nothing to a meter nobody inspects. The
    // change is told when the panel gains the focus (CellKeys), not at
    // every refresh: a reader speaks the description changes of the
    // object the user is on.
    explicit PanelAccessible(KyCpuInfoWnd *panel) : QAccessibleWidget(panel, QAccessible::Grouping)
    {
        m_follow = QObject::connect(panel, &KyCpuInfoWnd::totleCpuUsage, panel,
                                    [this](const QString &text) { m_total = text; });
    }
    ~PanelAccessible() override { QObject::disconnect(m_follow); }

    // A name or description the host gave the widget wins over ours.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            if (!widget()->accessibleName().isEmpty())
                return widget()->accessibleName();
            //: What a screen reader calls the meter: the load of all processors.
            return KyMeterAccessible::tr("CPU usage");
        }
        if (t == QAccessible::Description)
            return widget()->accessibleDescription().isEmpty() ? m_total : widget()->accessibleDescription();
        return QAccessibleWidget::text(t);
    }

private:
    QMetaObject::Connection m_follow;
    QString m_total;
};

class CellAccessible : public CellAccessibleBase
{
public:
    explicit CellAccessible(QWidget *cell) : CellAccessibleBase(cell) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description) {
            if (!widget()->accessibleDescription().isEmpty())
                return widget()->accessibleDescription();
            // The hover text without its clock line: nothing is read from
            // the kernel for a screen reader's question.
            TooltipFacts facts;
            return cellFacts(cell(), false, &facts) ? tooltipText(facts) : QString();
        }
        return CellAccessibleBase::text(t);
    }

protected:
    bool isGreyed() const override
    {
        const CellReading *r = cellReading(cell());
        return r && !r->online;
    }
    double busy() const override { return cellValue(cell()); }

    // The kernel's number once the cell has been fed; before, its place in
    // the panel, which is the same number (cells are in processor order).
    int cpuNumber() const override
    {
        if (const CellReading *r = cellReading(cell()))
            return r->cpu;
        const QWidget *panel = widget()->parentWidget();
        if (!panel)
            return 0; // taken out of its panel after the interface was made
        const QList<KyCpuInfoWidget *> cells =
            panel->findChildren<KyCpuInfoWidget *>(QString(), Qt::FindDirectChildrenOnly);
        return int(cells.indexOf(const_cast<KyCpuInfoWidget *>(cell())));
    }

private:
    const KyCpuInfoWidget *cell() const { return static_cast<const KyCpuInfoWidget *>(widget()); }
};

// A meter's keys and focus: the arrow keys move the focus between its
// cells (a cell ignores keys, so they reach the meter), and gaining the
// focus tells screen readers the meter's description as it is now, before
// Qt tells them of the focus.
class CellKeys : public QObject
{
public:
    CellKeys(QWidget *meter, std::function<QList<KyCpuInfoWidget *>()> cells)
        : QObject(meter), m_cells(std::move(cells))
    {
        meter->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        QWidget *panel = static_cast<QWidget *>(parent());
        if (watched != panel)
            return false;
        if (event->type() == QEvent::FocusIn && QAccessible::isActive()) {
            QAccessibleEvent changed(panel, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&changed);
        } else if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->modifiers() & ~Qt::KeypadModifier)
                return false;
            const QList<KyCpuInfoWidget *> cells = m_cells();
            int from = -1;
            for (int i = 0; i < cells.size(); ++i)
                if (cells.at(i)->hasFocus())
                    from = i;
            if (from < 0 && !panel->hasFocus())
                return false;
            const int to = cellAfterKey(key->key(), from, int(cells.size()));
            if (to < 0)
                return false;
            cells.at(to)->setFocus(Qt::OtherFocusReason);
            return true;
        }
        return false;
    }

private:
    const std::function<QList<KyCpuInfoWidget *>()> m_cells;
};

} // namespace

QAccessibleInterface *meterAccessibleFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    QWidget *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String("KyCpuInfoWnd"))
        if (KyCpuInfoWnd *panel = qobject_cast<KyCpuInfoWnd *>(widget))
            return new PanelAccessible(panel);
    if (className == QLatin1String("KyCpuInfoWidget") && qobject_cast<KyCpuInfoWnd *>(widget->parentWidget()))
        return new CellAccessible(widget);
    return nullptr;
}

void installMeterAccessibility(KyCpuInfoWnd *panel, const QList<KyCpuInfoWidget *> &cells)
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(&meterAccessibleFactory);
    }
    walkCellsWithKeys(panel, [cells] { return cells; });
}

void walkCellsWithKeys(QWidget *meter, std::function<QList<KyCpuInfoWidget *>()> cells)
{
    // Tab only: a click on the graph leaves the focus where it was.
    meter->setFocusPolicy(Qt::TabFocus);
    new CellKeys(meter, std::move(cells));
}

double cellValue(const KyCpuInfoWidget *cell)
{
    const CellReading *r = cellReading(cell);
    if (!r || !r->online)
        return 0;
    return busyPercent(r->busy);
}

void *CellAccessibleBase::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

QString CellAccessibleBase::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name) {
        if (!widget()->accessibleName().isEmpty())
            return widget()->accessibleName();
        //: What a screen reader calls one cell of the meter; %1 is its processor's number.
        return KyMeterAccessible::tr("CPU %1").arg(QString::number(cpuNumber()));
    }
    return QAccessibleWidget::text(t);
}

QAccessible::State CellAccessibleBase::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.disabled = s.disabled || isGreyed();
    s.readOnly = true;
    s.focusable = true;
    return s;
}

QStringList CellAccessibleBase::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    if (!names.contains(setFocusAction()))
        names.append(setFocusAction());
    return names;
}

void CellAccessibleBase::doAction(const QString &action)
{
    if (action == setFocusAction())
        widget()->setFocus(Qt::OtherFocusReason);
    else
        QAccessibleWidget::doAction(action);
}

void announceRefresh(const QList<KyCpuInfoWidget *> &cells, int fed)
{
    for (int i = 0; i < fed && i < cells.size(); ++i) {
        if (!cells.at(i)->hasFocus())
            continue;
        QAccessibleValueChangeEvent changed(cells.at(i), cellValue(cells.at(i)));
        QAccessible::updateAccessibility(&changed);
    }
}

} // namespace kymeter
