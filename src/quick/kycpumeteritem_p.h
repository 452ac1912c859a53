// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The CpuMeter item: the panel's row of cells in a Qt Quick scene.
// Internal to the QML module: not installed.
#ifndef KYCPUMETERITEM_P_H
#define KYCPUMETERITEM_P_H

#include <QColor>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqml.h>

#include <vector>

#include "kycellcache_p.h"
#include "kycellpaint_p.h"
#include "kycpuusagemodel.h"
#include "kyquickcells_p.h"

// One history cell per row of its model, laid out and drawn as KyCpuInfoWnd
// lays out and paints its KyCpuInfoWidget cells: 1-pixel margins, 2-pixel
// gaps, each cell the smaller of maxInfoWidth and its share of the width,
// 21 pixels high and centred in the height, grey while its processor is
// offline. Its colours are the widget's rule (those of a dark application
// palette while the application's palette is dark, followed through theme
// switches, the fixed sets otherwise) unless the host chooses: with
// colorsFromPalette the rule the widget's setColorsFromPalette() sets, and
// each colour property the host sets replaces that role's colour.
//
// With stacked, the bars are stacked by mode as a KyCpuInfoWidget's with
// setStackedModes(), from the shares the model keeps for each row beside
// its history (KyCpuUsageModel::modesHistory()), which it keeps only while
// a stacked view asks for them.
//
// The cells are put side by side into a few textures in the scene graph,
// each cell from the picture its cell cache keeps (the one a
// KyCpuInfoWidget paints from), and put again only when a refresh changed
// its pixels.
//
// The item shows its model: its own, made with it, until the host gives it
// another. Each cell draws the history the model keeps for its row
// (KyCpuUsageModel::history()), whose length the item raises to what its
// cells draw and never lowers, as other views may share the model. Meters
// on one model, which samples once for them all, therefore draw the same
// graphs, and a meter given a model that has run for a while shows its
// past at once.
class KyCpuMeterItem : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(CpuMeter)
    // The figures the cells show: the item's own model unless the host sets
    // one; null (or the model's destruction) goes back to the item's own.
    Q_PROPERTY(KyCpuUsageModel *model READ model WRITE setModel RESET resetModel NOTIFY modelChanged)
    // The model's total text, "CPU:45.68%".
    Q_PROPERTY(QString total READ total NOTIFY totalChanged)
    // The model's interval and running: setting them sets the model's.
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
    // The cap on a cell's width in pixels, 40 by default, as the panel's.
    Q_PROPERTY(int maxInfoWidth READ maxInfoWidth WRITE setMaxInfoWidth NOTIFY maxInfoWidthChanged)
    // Whether the colours come from the application's palette (as
    // KyCpuInfoWidget::setColorsFromPalette()): until the host sets it,
    // true while that palette is dark; reset goes back to that rule.
    Q_PROPERTY(bool colorsFromPalette READ colorsFromPalette WRITE setColorsFromPalette
               RESET resetColorsFromPalette NOTIFY colorsChanged)
    // The colours of the cells' parts as they are drawn. Each one the host
    // sets replaces the rule's colour for that part; reset (undefined in
    // QML) gives the part back to the rule. Background and grid (the
    // stripes) are those of every cell, bar and border those of an online
    // processor's cell, offline the bars and border of an offline one's.
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor
               RESET resetBackgroundColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor gridColor READ gridColor WRITE setGridColor RESET resetGridColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor barColor READ barColor WRITE setBarColor RESET resetBarColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor RESET resetBorderColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor offlineColor READ offlineColor WRITE setOfflineColor RESET resetOfflineColor
               NOTIFY colorsChanged)
    // Whether each online processor's bars are stacked by mode, bottom to
    // top user, nice, system, then iowait, irq, softirq and steal where the
    // kernel has them; false by default, and then the item asks the model
    // for no mode. A sample the model kept no shares for keeps its
    // single-colour bar.
    Q_PROPERTY(bool stacked READ stacked WRITE setStacked NOTIFY stackedChanged)
    // The modes' colours in the stacked bars, as drawn: the widget's
    // defaults (KyCpuInfoWidget::modeColor(), legible against the cells'
    // background) for each one the host has not set; reset (undefined)
    // gives a mode its default back.
    Q_PROPERTY(QColor userColor READ userColor WRITE setUserColor RESET resetUserColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor niceColor READ niceColor WRITE setNiceColor RESET resetNiceColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor systemColor READ systemColor WRITE setSystemColor RESET resetSystemColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor iowaitColor READ iowaitColor WRITE setIowaitColor RESET resetIowaitColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor irqColor READ irqColor WRITE setIrqColor RESET resetIrqColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor softirqColor READ softirqColor WRITE setSoftirqColor RESET resetSoftirqColor
               NOTIFY colorsChanged)
    Q_PROPERTY(QColor stealColor READ stealColor WRITE setStealColor RESET resetStealColor NOTIFY colorsChanged)

public:
    explicit KyCpuMeterItem(QQuickItem *parent = nullptr);
    ~KyCpuMeterItem() override;

    KyCpuUsageModel *model() const;
    void setModel(KyCpuUsageModel *model);
    void resetModel();
    QString total() const;
    int interval() const;
    void setInterval(int ms);
    bool isRunning() const;
    void setRunning(bool running);
    int maxInfoWidth() const;
    void setMaxInfoWidth(int value);

    bool colorsFromPalette() const;
    void setColorsFromPalette(bool on);
    void resetColorsFromPalette();
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &colour);
    void resetBackgroundColor();
    QColor gridColor() const;
    void setGridColor(const QColor &colour);
    void resetGridColor();
    QColor barColor() const;
    void setBarColor(const QColor &colour);
    void resetBarColor();
    QColor borderColor() const;
    void setBorderColor(const QColor &colour);
    void resetBorderColor();
    QColor offlineColor() const;
    void setOfflineColor(const QColor &colour);
    void resetOfflineColor();

    bool stacked() const;
    void setStacked(bool on);
    // Mode m's colour, m in the stacked bars' order (KyCpuMode's); setting
    // an invalid one resets it.
    QColor modeColor(int m) const;
    void setModeColor(int m, const QColor &colour);
    QColor userColor() const { return modeColor(0); }
    void setUserColor(const QColor &colour) { setModeColor(0, colour); }
    void resetUserColor() { setModeColor(0, QColor()); }
    QColor niceColor() const { return modeColor(1); }
    void setNiceColor(const QColor &colour) { setModeColor(1, colour); }
    void resetNiceColor() { setModeColor(1, QColor()); }
    QColor systemColor() const { return modeColor(2); }
    void setSystemColor(const QColor &colour) { setModeColor(2, colour); }
    void resetSystemColor() { setModeColor(2, QColor()); }
    QColor iowaitColor() const { return modeColor(3); }
    void setIowaitColor(const QColor &colour) { setModeColor(3, colour); }
    void resetIowaitColor() { setModeColor(3, QColor()); }
    QColor irqColor() const { return modeColor(4); }
    void setIrqColor(const QColor &colour) { setModeColor(4, colour); }
    void resetIrqColor() { setModeColor(4, QColor()); }
    QColor softirqColor() const { return modeColor(5); }
    void setSoftirqColor(const QColor &colour) { setModeColor(5, colour); }
    void resetSoftirqColor() { setModeColor(5, QColor()); }
    QColor stealColor() const { return modeColor(6); }
    void setStealColor(const QColor &colour) { setModeColor(6, colour); }
    void resetStealColor() { setModeColor(6, QColor()); }

    // Where cell i lies in the item, in its own pixels.
    QRect cellRect(int i) const;
    // What cell i holds and how it is coloured, for accessibility.
    int cellCount() const;
    bool isCellActive(int i) const;

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override;
    void componentComplete() override;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
#else
    void geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry) override;
#endif
    void itemChange(ItemChange change, const ItemChangeData &value) override;

Q_SIGNALS:
    void refreshed();
    void modelChanged();
    void totalChanged();
    void intervalChanged();
    void runningChanged();
    void maxInfoWidthChanged();
    void colorsChanged();
    void stackedChanged();

private:
    // Shows `model` (the item's own for null): cells afresh, signals moved.
    void showModel(KyCpuUsageModel *model);
    // Cells for the rows the model has now, drawn afresh.
    void takeRows();
    void onRefreshed();
    // Tells every fed cell its row's new sample, marking those whose
    // pixels it changed; whether any.
    bool feed();
    // The model's history kept long enough for the cells as wide as now.
    void keepHistory();
    // The model's history length changed: a history cut below what the
    // cells draw is raised again and every cell drawn afresh.
    void onHistoryLengthChanged();
    // Makes every cell again at the next frame, in the colours of now.
    void updateAll();
    // One cell's picture at `ratio`: the cache's, or drawn into `direct`
    // where the cache cannot be exact.
    const QImage &cellPicture(int i, qreal ratio);
    int currentCellWidth() const;
    // A host colour set or reset: the cells are drawn again.
    void setColour(QColor kyquick::CellColourChoice::*part, const QColor &colour);
    kymeter::CellColours coloursNow(bool active) const;
    // While stacked, asks the model to keep its rows' mode shares through
    // the next refresh.
    void askModes() const;

    KyCpuUsageModel *m_own;            // made with the item; stopped while another is shown
    QPointer<KyCpuUsageModel> m_model; // the one shown
    bool m_ownAside = false;           // whether another model is shown
    bool m_ownRunning = true;          // the own model's running, while it stands aside
    struct Cell
    {
        bool active = true;
        bool changed = true; // since it was put in its texture
        kymeter::CellCache cache;
        QImage direct;
    };
    std::vector<Cell> m_cells;
    bool m_cellsReplaced = true;       // the nodes are for other cells
    kymeter::CellColours m_colourSets[2]; // offline, online; as of the last updateAll()
    kymeter::ModeColours m_modeColours;   // as of the last updateAll()
    bool m_stacked = false;
    int m_maxInfoWidth = 40;
    kyquick::CellColourChoice m_colours;
    // Repaints every cell when the application's palette changes.
    kyquick::PaletteFollower *m_paletteFollower;
};

#endif // KYCPUMETERITEM_P_H
