// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The fleet widget's side of the meters' accessible interfaces: its rows,
// their cells and what they say, read from its source.
#include "kyfleetaccessible_p.h"


#include "kyaccessible_p.h"
#include "kyaccessiblenames_p.h"
#include "kybusypercent_p.h"
#include "kycpuinfowidget.h"
#include "kyfleetcpuwnd.h"
#include "kyfleetlabel_p.h"
#include "kyfleetsource.h"

namespace kyfleet {

namespace {


class FleetAccessibility : public kymeter::MeterAccessibility
{
public:
    explicit FleetAccessibility(KyFleetCpuWnd *fleet) : MeterAccessibility(fleet)
    {
        QObject::connect(fleet, &KyFleetCpuWnd::answered, this, [this]() { announceFocusedValue(cells()); });
    }

    // The rows laid out for the machines shown, in their order: plain
    // QWidgets right under the widget, named after their machine (the
    // widget's labels are QLabels).
    QList<QWidget *> rows() const override
    {
        QList<QWidget *> rows;
        const KyFleetSource *source = this->source();
        if (!source)
            return rows;
        const QList<QWidget *> children = meter()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (const QString &machine : source->shownMachines())
            for (QWidget *child : children)
                if (child->objectName() == machine && child->metaObject() == &QWidget::staticMetaObject) {
                    rows.append(child);
                    break;
                }
        return rows;
    }
    QList<KyCpuInfoWidget *> cellsOf(const QWidget *row) const override
    {
        return row->findChildren<KyCpuInfoWidget *>();
    }

    QString name(const QWidget *part) const override
    {
        if (part != meter())
            return shownLabel(part->objectName());
        return kymeter::fleetName();
    }
    QString description(const QWidget *part) const override
    {
        const KyFleetSource *source = this->source();
        if (!source)
            return QString();
        if (part != meter())
            return source->totalText(part->objectName());
        QStringList lines;
        for (const QString &line : {source->hiddenText(), source->statusText()})
            if (!line.isEmpty())
                lines << line;
        return lines.join(QLatin1Char('\n'));
    }
    // As the row greys a machine missing from the last good answer.
    bool isRowGreyed(const QWidget *row) const override
    {
        const KyFleetSource *source = this->source();
        return source && !source->isReachable(row->objectName());
    }

    // Cells are in processor order, one per processor the answers name.
    bool isGreyed(const QWidget *row, int index) const override
    {
        const KyFleetSource *source = this->source();
        return source && !source->isCellActive(row->objectName(), index);
    }
    // The busy percentage over the machine's last interval; 0 while greyed
    // and before the first interval.
    double value(const QWidget *row, int index) const override
    {
        const KyFleetSource *source = this->source();
        if (!source || isGreyed(row, index))
            return 0;
        const QVector<float> fractions = source->machineFractions(row->objectName());
        if (index < 0 || index >= fractions.size() || fractions.at(index) < 0)
            return 0;
        return kymeter::busyPercent(fractions.at(index));
    }

private:
    // The source the widget reads through: the first one it made, a child
    // (made after this).
    const KyFleetSource *source() const
    {
        return meter()->findChild<KyFleetSource *>(QString(), Qt::FindDirectChildrenOnly);
    }
};

} // namespace

void installFleetAccessibility(KyFleetCpuWnd *fleet)
{
    new FleetAccessibility(fleet);
}

} // namespace kyfleet
