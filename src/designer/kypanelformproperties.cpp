// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

#include "kypanelformproperties_p.h"

#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QObject>

#include <algorithm>

#include "kycpuinfownd.h"

namespace kydesigner {

namespace {

// Maps the panel's two extra settings between index, name, form value and the panel's own
// accessors. The enum values are also the indexes into kNames, so both must keep the same order. A
// dynamic property written on the panel comes in through the event filter, which finds its index
// by name, normalises the value with panelFormValue() and hands it to applyPanelFormProperty().
enum Property { RowCount, ColorsFromPalette };

const char *const kNames[kPanelFormPropertyCount] = {"rowCount", "colorsFromPalette"};

class DynamicPropertyForwarder : public QObject
{
public:
    explicit DynamicPropertyForwarder(KyCpuInfoWnd *panel)
        : QObject(panel)
        , m_panel(panel)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends this event after the dynamic property has been stored, so property() below
        // already reads the new value.
        if (watched == m_panel && event->type() == QEvent::DynamicPropertyChange) {
            const QByteArray name = static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName();
            const int i = panelFormPropertyIndex(QString::fromLatin1(name));
            const QVariant value = m_panel->property(name.constData());
            // A property removed again (set to an invalid value) leaves the
            // panel as it is.
            if (i >= 0 && value.isValid())
                applyPanelFormProperty(m_panel, i, panelFormValue(i, value));
        }
        // The event is only observed, so the panel still handles it as usual.
        return false;
    }

private:
    KyCpuInfoWnd *m_panel;
};

} // namespace

QString panelFormPropertyName(int i)
{
    return QString::fromLatin1(kNames[i]);
}

int panelFormPropertyIndex(const QString &name)
{
    for (int i = 0; i < kPanelFormPropertyCount; ++i)
        if (name == QLatin1String(kNames[i]))
            return i;
    return -1;
}

QVariant panelFormValue(int i, const QVariant &value)
{
    // toInt() gives 0 for a value it cannot convert, so such a value, like 0 or -3, becomes 1.
    if (i == RowCount)
        return std::max(1, value.toInt());
    return value.toBool();
}

void applyPanelFormProperty(KyCpuInfoWnd *panel, int i, const QVariant &value)
{
    if (i == RowCount)
        panel->setRowCount(value.toInt());
    else
        panel->setColorsFromPalette(value.toBool());
}

QVariant readPanelFormProperty(const KyCpuInfoWnd *panel, int i)
{
    if (i == RowCount)
        return panel->rowCount();
    return panel->colorsFromPalette();
}

void applyDynamicPanelFormProperties(KyCpuInfoWnd *panel)
{
    panel->installEventFilter(new DynamicPropertyForwarder(panel));
}

} // namespace kydesigner
