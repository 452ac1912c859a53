// Placeholder: the cell is being written.
#include "kycpuinfowidget.h"
#include <QPainter>
KyCpuInfoWidget::KyCpuInfoWidget(QWidget *parent) : QWidget(parent), m_showToggleMark(false), m_active(true) {}
KyCpuInfoWidget::~KyCpuInfoWidget() {}
QSize KyCpuInfoWidget::sizeHint() const { return QSize(30, 22); }
void KyCpuInfoWidget::setActive(bool a) { m_active = a; }
bool KyCpuInfoWidget::isActive() const { return m_active; }
void KyCpuInfoWidget::setShowToggleMark(bool s) { m_showToggleMark = s; }
bool KyCpuInfoWidget::showToggleMark() const { return m_showToggleMark; }
void KyCpuInfoWidget::addCpuInfo(float v) { m_history.append(v); update(); }
void KyCpuInfoWidget::paintEvent(QPaintEvent *) {}
void KyCpuInfoWidget::fillWithPattern(QPainter *, QColor) {}
