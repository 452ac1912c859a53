// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The CpuMeter item: the panel's row of cells in a Qt Quick scene.
// Internal to the QML module: not installed.
#ifndef KYCPUMETERITEM_P_H
#define KYCPUMETERITEM_P_H

#include <QList>
#include <QQuickPaintedItem>
#include <QtQml/qqml.h>

#include "kycpuusagemodel.h"
#include "kyquickcells_p.h"

// One history cell per processor, laid out and drawn as KyCpuInfoWnd lays
// out and paints its KyCpuInfoWidget cells: 1-pixel margins, 2-pixel gaps,
// each cell the smaller of maxInfoWidth and its share of the width, 21
// pixels high and centred in the height, grey while its processor is
// offline, in the panel's colours: those of a dark application palette
// while the application's palette is dark (followed through theme
// switches), the fixed sets otherwise. It is fed by its own model on every
// refresh.
class KyCpuMeterItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(CpuMeter)
    // The figures the cells show; the item's own, made with it.
    Q_PROPERTY(KyCpuUsageModel *model READ model CONSTANT)
    // The model's total text, "CPU:45.68%".
    Q_PROPERTY(QString total READ total NOTIFY refreshed)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
    // The cap on a cell's width in pixels, 40 by default, as the panel's.
    Q_PROPERTY(int maxInfoWidth READ maxInfoWidth WRITE setMaxInfoWidth NOTIFY maxInfoWidthChanged)

public:
    explicit KyCpuMeterItem(QQuickItem *parent = nullptr);
    ~KyCpuMeterItem() override;

    KyCpuUsageModel *model() const;
    QString total() const;
    int interval() const;
    void setInterval(int ms);
    bool isRunning() const;
    void setRunning(bool running);
    int maxInfoWidth() const;
    void setMaxInfoWidth(int value);

    // Where cell i lies in the item, in its own pixels.
    QRect cellRect(int i) const;
    // What cell i holds and how it is coloured, for accessibility.
    int cellCount() const;
    bool isCellActive(int i) const;

    void paint(QPainter *painter) override;

protected:
    void componentComplete() override;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
#else
    void geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry) override;
#endif
    void itemChange(ItemChange change, const ItemChangeData &value) override;

Q_SIGNALS:
    void refreshed();
    void intervalChanged();
    void runningChanged();
    void maxInfoWidthChanged();

private:
    // Feeds every cell its sample; the rectangle of the cells it changed.
    QRect feed();
    // Paints every cell again at the next frame, whatever else is painted.
    void updateAll();
    int currentCellWidth() const;

    KyCpuUsageModel *m_model;
    QList<QList<float>> m_histories;
    QList<bool> m_active;
    int m_maxInfoWidth = 40;
    // Repaints every cell when the application's palette changes.
    kyquick::PaletteFollower *m_paletteFollower;
};

#endif // KYCPUMETERITEM_P_H
