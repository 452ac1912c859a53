// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

#ifndef KYCPUINFOWIDGET_H
#define KYCPUINFOWIDGET_H

#include <QColor>
#include <QList>
#include <QWidget>

#include "kycpuusage_export.h"

class QPainter;
class QPaintEvent;

// One processor's recent load as a scrolling bar graph, newest at the right.
class KYCPUUSAGE_EXPORT KyCpuInfoWidget : public QWidget
{
    Q_OBJECT

public:
    explicit KyCpuInfoWidget(QWidget *parent = nullptr);
    ~KyCpuInfoWidget() override;

    QSize sizeHint() const override;

    // Green (active) or grey colour set; repaints when the value changes.
    void setActive(bool active);
    bool isActive() const;

    // The box with a cross (active) or tick (inactive) in the bottom-right
    // corner; repaints when the value changes.
    void setShowToggleMark(bool show);
    bool showToggleMark() const;

public Q_SLOTS:
    void addCpuInfo(float cupInfo = 0);

protected:
    void paintEvent(QPaintEvent *event) override;
    void fillWithPattern(QPainter *painter, QColor color);

private:
    QList<float> m_history;
    bool m_showToggleMark;
    bool m_active;
};

#endif // KYCPUINFOWIDGET_H
