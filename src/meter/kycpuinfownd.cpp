#include "kycpuinfownd.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QTimer>

#include "kycellrepaint_p.h"
#include "kycpuinfowidget.h"

KyCpuInfoWnd::KyCpuInfoWnd()
    : QWidget(nullptr, Qt::WindowFlags())
    , m_pTimer(nullptr)
    , m_maxInfoWidth(40)
{
    // The aggregator (a member) has already filled the processor count
    // cache and taken the first snapshot by the time we get here.
    QHBoxLayout *layout = new QHBoxLayout;
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(2);

    const int n = CKyCpuInfoEx::GetCpuNumber();
    for (int i = 0; i < n; ++i) {
        KyCpuInfoWidget *cell = new KyCpuInfoWidget(this);
        layout->addWidget(cell, 0);
        m_cpuWidgets.append(cell);
    }
    // Leftover width gathers to the right, keeping the cells packed left.
    layout->addStretch(0);
    setLayout(layout);

    // The timer is our child, so it dies with us and no tick outlives the
    // panel.
    m_pTimer = new QTimer(this);
    connect(m_pTimer, SIGNAL(timeout()), this, SLOT(showCpuUsage()), Qt::AutoConnection);
    m_pTimer->start(1000);
}

KyCpuInfoWnd::~KyCpuInfoWnd()
{
}

int KyCpuInfoWnd::maxInfoWidth() const
{
    return m_maxInfoWidth;
}

// Every cell gets the same width: the panel's width less the two 1-pixel
// margins and the gaps, divided evenly, but never more than the cap. The
// result is handed over as it is, even when it comes out zero or negative.
static void shareWidth(const QList<KyCpuInfoWidget *> &cells, QLayout *layout, int panelWidth,
                       int maxInfoWidth)
{
    const int n = cells.size();
    if (n == 0)
        return;
    const int spacing = layout ? layout->spacing() : 0;
    const int share = (panelWidth - 2 - (n - 1) * spacing) / n;
    const int cellWidth = qMin(maxInfoWidth, share);
    for (KyCpuInfoWidget *cell : cells)
        cell->setFixedWidth(cellWidth);
}

void KyCpuInfoWnd::setMaxInfoWidth(int value)
{
    m_maxInfoWidth = value;
    shareWidth(m_cpuWidgets, layout(), width(), m_maxInfoWidth);
}

void KyCpuInfoWnd::showCpuUsage()
{
    m_cpuUsages.clear();
    const float total = m_cpuInfo.GetCpuUsage(m_cpuUsages);

    // QString::asprintf always uses the C locale, so the separator is a full
    // stop whatever the user's locale (libc's printf would not promise that).
    const QString text = QString::asprintf("CPU:%5.2f%%", double(total));

    const int fed = qMin(m_cpuWidgets.size(), m_cpuUsages.size());
    {
        KyCellRepaintBatch oneRepaint(this);
        for (int i = 0; i < fed; ++i)
            m_cpuWidgets.at(i)->addCpuInfo(m_cpuUsages.at(i));
    }

    Q_EMIT totleCpuUsage(text);
}

void KyCpuInfoWnd::resizeEvent(QResizeEvent *event)
{
    shareWidth(m_cpuWidgets, layout(), event->size().width(), m_maxInfoWidth);
}
