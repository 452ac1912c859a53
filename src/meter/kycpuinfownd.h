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

    /// Lays the cells out in \a rows rows instead of one, for machines with
    /// many processors. The cells fill the rows in processor order, as evenly
    /// as can be (the first rows take one more cell where the count does not
    /// divide evenly), and each row shares the panel's width out among its
    /// own cells with the same rule and cap as a single row. \a rows is
    /// taken as 1 if it is less than 1 and as the number of cells if it is
    /// more. The panel's layout is rebuilt (the cells stay the panel's
    /// children; a layout the host changed is replaced, keeping its margins
    /// and spacing) and the widths are shared out at once. 1 is the default
    /// and gives the single row of a panel that was never asked. GUI thread
    /// only. A plain member function: not a slot or property, so the
    /// meta-object does not change.
    void setRowCount(int rows);

    /// The number of rows the cells are laid out in: 1 unless setRowCount()
    /// asked for more, and never more than the number of cells. GUI thread
    /// only.
    int rowCount() const;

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
