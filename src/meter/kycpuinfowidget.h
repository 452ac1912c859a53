// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

/// \file
/// The graph cell KyCpuInfoWidget: one processor's recent load.
#ifndef KYCPUINFOWIDGET_H
#define KYCPUINFOWIDGET_H

#include <QColor>
#include <QList>
#include <QWidget>

#include <memory>

#include "kycpuusage_export.h"

class QPainter;
class QPaintEvent;
struct KyCpuInfoWidgetPrivate;

/// The kernel's accounting modes a stacked cell shows
/// (KyCpuInfoWidget::setStackedModes()), bottom to top: the indices of
/// KyCpuInfoWidget::addCpuModes()' shares and of the mode colours. On
/// Linux they are /proc/stat's columns (guest time is inside user and
/// nice); idle is the rest of the cell.
enum KyCpuMode {
    KyCpuModeUser,
    KyCpuModeNice,
    KyCpuModeSystem,
    KyCpuModeIowait,
    KyCpuModeIrq,
    KyCpuModeSoftirq,
    KyCpuModeSteal,
    KyCpuModeCount
};

/// One processor's recent load as a scrolling bar graph: one pixel column
/// per sample, the newest at the right, over a striped background inside a
/// one-pixel border. Its height is fixed at 21 pixels; its width is set by
/// whoever lays it out (the panel KyCpuInfoWnd fixes it). Until its first
/// sample it draws nothing at all. Right to left (layoutDirection()) the
/// graph is mirrored, the newest sample at the left.
///
/// The cell keeps its samples itself: once full, one more than its width in
/// pixels (a cell that is narrowed keeps the count it had). It is owned by
/// its Qt parent, within this library the panel.
///
/// Thread: the GUI thread only.
class KYCPUUSAGE_EXPORT KyCpuInfoWidget : public QWidget
{
    Q_OBJECT

public:
    /// An empty cell, active, without the toggle mark, as a child of
    /// \a parent, which then owns it.
    explicit KyCpuInfoWidget(QWidget *parent = nullptr);
    /// Frees the samples.
    ~KyCpuInfoWidget() override;

    /// 30 by 22 pixels, whatever the cell holds (its actual height stays 21).
    QSize sizeHint() const override;

    /// Green (active, the default) or grey colour set; repaints when the
    /// value changes. A panel sets it on every refresh that feeds the cell:
    /// inactive while the cell's processor is offline.
    void setActive(bool active);
    /// Whether the green colour set is in use.
    bool isActive() const;

    /// The box with a cross (active) or tick (inactive) in the bottom-right
    /// corner, off by default; repaints when the value changes.
    void setShowToggleMark(bool show);
    /// Whether the toggle mark is drawn.
    bool showToggleMark() const;

    /// With true, the colours follow the cell's palette(), for hosts in a
    /// dark (or any other) theme: background Base; stripes and border Mid
    /// and Dark (the border takes the one that stands out more against
    /// Base, made darker or lighter as little as it takes to reach 3:1
    /// against it, the accessibility guidelines' figure for graphical
    /// objects); bars a green whose contrast against Base is at least 3:1
    /// too (the default green, moved the same way). An inactive cell takes
    /// the same roles from the Disabled group, its bars in the Disabled
    /// Text colour. A palette change, the application's included, repaints
    /// the cell in the new colours at once. Until the host calls this, the
    /// colours follow the palette when it is dark (its Window colour darker
    /// than its WindowText) and are the fixed green and grey sets on white
    /// otherwise; with false, always the fixed sets. A plain member
    /// function, not a slot or property, so the meta-object does not
    /// change.
    void setColorsFromPalette(bool on);
    /// Whether the colours follow the palette: as last set, or until then
    /// whether the palette is dark.
    bool colorsFromPalette() const;

    /// With true, each bar is drawn stacked by mode, bottom to top in
    /// KyCpuMode's order, from the shares addCpuModes() appended; a sample
    /// that came without shares (addCpuInfo()) keeps the single-colour bar.
    /// The segments tile the bar: each ends where a single-colour bar of
    /// the shares summed so far would reach, so the stack's top is where
    /// the single-colour bar of the shares' sum lies. Inactive, the cell
    /// shows its grey single-colour bars. Off by default; repaints when
    /// the value changes. The shares are kept either way, so turning it on
    /// shows the history at once. A plain member function, not a slot.
    void setStackedModes(bool on);
    /// Whether bars are stacked by mode.
    bool stackedModes() const;

    /// Appends one sample as addCpuInfo(\a busy) does, with its shares of
    /// the interval per mode, 0 to 1 each, in KyCpuMode's order: as many as
    /// the kernel has (a kernel without steal gives 6, a 2.4 kernel only
    /// user, nice and system), more than KyCpuModeCount are ignored. The
    /// single-colour bar keeps showing \a busy. The shares are kept as long
    /// as the busy fractions, one per sample.
    void addCpuModes(float busy, const QList<float> &shares);

    /// The colour \a mode is drawn in while stacked; an invalid colour
    /// (the default) brings back the default one. Repaints when stacked.
    void setModeColor(KyCpuMode mode, const QColor &color);
    /// The colour \a mode is drawn in: as set, else the default, whose
    /// hues stay apart and which reaches 3:1 against the cell's background
    /// in the fixed colour set and in light and dark palettes (moved as
    /// little as it takes against any other background).
    QColor modeColor(KyCpuMode mode) const;

public Q_SLOTS:
    /// Appends one busy fraction, 0 (idle) to 1 (busy), and schedules a
    /// repaint, unless the graph only moved through columns that look
    /// alike and no pixel changed. Values outside that range are kept as
    /// they are and drawn clipped: above 1 as a full bar, 0 or below as
    /// none.
    void addCpuInfo(float cupInfo = 0);

protected:
    /// Draws the background, the stripes, one bar per sample (newest at the
    /// right), the toggle mark if shown and the border.
    void paintEvent(QPaintEvent *event) override;
    /// Draws the background stripes, every 4 pixels from y = 3, with
    /// \a painter in \a color; paintEvent() calls it.
    void fillWithPattern(QPainter *painter, QColor color);

private:
    QList<float> m_history;
    bool m_showToggleMark;
    bool m_active;

    std::unique_ptr<KyCpuInfoWidgetPrivate> d;
    friend struct KyCpuInfoWidgetPrivate;
};

#endif // KYCPUINFOWIDGET_H
