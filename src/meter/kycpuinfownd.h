// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

#ifndef KYCPUINFOWND_H
#define KYCPUINFOWND_H

#include <QList>
#include <QQueue>
#include <QString>
#include <QWidget>

#include "kycpuinfoex.h"
#include "kycpuusage_export.h"

class QResizeEvent;
class QTimer;
class KyCpuInfoWidget;

// The meter: one history cell per processor, refreshed every second, with
// the total usage emitted as text.
class KYCPUUSAGE_EXPORT KyCpuInfoWnd : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int maxInfoWidth READ maxInfoWidth WRITE setMaxInfoWidth)

public:
    KyCpuInfoWnd();
    ~KyCpuInfoWnd() override;

    int maxInfoWidth() const;

Q_SIGNALS:
    void totleCpuUsage(const QString &strTotleCpuUsage);

public Q_SLOTS:
    void setMaxInfoWidth(int value);
    void showCpuUsage();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QTimer *m_pTimer;
    QList<KyCpuInfoWidget *> m_cpuWidgets;
    QQueue<float> m_cpuUsages;
    CKyCpuInfoEx m_cpuInfo;
    int m_maxInfoWidth;
};

#endif // KYCPUINFOWND_H
