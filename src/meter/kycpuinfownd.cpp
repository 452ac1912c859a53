// Placeholder: the panel is being written.
#include "kycpuinfownd.h"
#include "kycpuinfowidget.h"
#include <QTimer>
KyCpuInfoWnd::KyCpuInfoWnd() : m_pTimer(nullptr), m_maxInfoWidth(40) {}
KyCpuInfoWnd::~KyCpuInfoWnd() {}
int KyCpuInfoWnd::maxInfoWidth() const { return m_maxInfoWidth; }
void KyCpuInfoWnd::setMaxInfoWidth(int value) { m_maxInfoWidth = value; }
void KyCpuInfoWnd::showCpuUsage() {}
void KyCpuInfoWnd::resizeEvent(QResizeEvent *) {}
