#include "kycpuinfowidget.h"

#include "kycellpicture_p.h"
#include "kycellrepaint_p.h"

#include <QBrush>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QRect>

namespace {

// What m_active switches between: green while active, grey otherwise.
struct CellColours
{
    QRgb stripes;
    QRgb bars;
    QRgb toggleMark;
    QRgb border;
};

const CellColours kInactiveColours = { qRgb(230, 230, 230), qRgb(166, 166, 166),
                                       qRgb(87, 201, 65), qRgb(133, 133, 133) };
const CellColours kActiveColours = { qRgb(217, 244, 219), qRgb(133, 216, 117),
                                     qRgb(133, 133, 133), qRgb(87, 201, 65) };

const CellColours &coloursFor(bool active)
{
    return active ? kActiveColours : kInactiveColours;
}

// The cell was drawn with QPen(colour), which used to be a cosmetic
// one-pixel pen. Since Qt 5 that pen is a geometric one, so ask for the
// cosmetic pen by name to keep every pixel where it always was (also on
// scaled painters).
QPen plainPen(const QColor &colour)
{
    QPen pen(colour);
    pen.setWidth(0);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

KyCpuInfoWidget::KyCpuInfoWidget(QWidget *parent)
    : QWidget(parent)
    , m_showToggleMark(false)
    , m_active(true)
{
    setAttribute(Qt::WA_MouseTracking, true);
    setFixedHeight(21);
}

KyCpuInfoWidget::~KyCpuInfoWidget()
{
    kymeter::forgetCellPicture(this);
}

QSize KyCpuInfoWidget::sizeHint() const
{
    return QSize(30, 22);
}

void KyCpuInfoWidget::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

bool KyCpuInfoWidget::isActive() const
{
    return m_active;
}

void KyCpuInfoWidget::setShowToggleMark(bool show)
{
    if (m_showToggleMark == show)
        return;
    m_showToggleMark = show;
    update();
}

bool KyCpuInfoWidget::showToggleMark() const
{
    return m_showToggleMark;
}

void KyCpuInfoWidget::addCpuInfo(float cupInfo)
{
    // One column per sample plus the one hidden at x = W. The length is
    // taken before the append and at most one sample leaves per call, so a
    // narrowed cell keeps its longer history.
    const int length = m_history.size();
    const int width = this->width();
    m_history.append(cupInfo);
    if (length > width)
        m_history.removeFirst();
    if (!KyCellRepaintBatch::takeOver(this))
        update();
}

void KyCpuInfoWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    if (m_history.isEmpty())
        return;

    // The whole cell, drawn from its history; the kept picture is made with
    // this too, so both ways give the same pixels.
    const auto drawDirect = [this](QPainter &painter, const QList<float> &history) {
        const CellColours &colours = coloursFor(m_active);
        const int w = width();
        const int h = height();
        painter.save();

        painter.fillRect(QRect(0, 0, w, h), Qt::white);
        fillWithPattern(&painter, QColor(colours.stripes));

        // Newest sample at x = w (clipped away), each older one a column to
        // the left; every bar runs from just below the last row up to its top.
        painter.setPen(plainPen(QColor(colours.bars)));
        const int n = int(history.size());
        const int bars = qMin(w, n);
        for (int j = 0; j < bars; ++j) {
            const int t = kymeter::barTop(history.at(n - 1 - j), h);
            if (t >= 0)
                painter.drawLine(w - j, h, w - j, t);
        }

        if (m_showToggleMark) {
            const QPen markPen(QBrush(QColor(colours.toggleMark), Qt::SolidPattern), 2.0,
                               Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
            painter.setPen(markPen);
            painter.drawLine(w - 19, h - 2, w - 19, h - 19);
            painter.drawLine(w - 19, h - 2, w - 2, h - 2);
            painter.drawLine(w - 2, h - 2, w - 2, h - 19);
            painter.drawLine(w - 2, h - 19, w - 19, h - 19);
            if (m_active) {
                painter.drawLine(w - 15, h - 6, w - 6, h - 15);
                painter.drawLine(w - 6, h - 6, w - 15, h - 15);
            } else {
                painter.drawLine(w - 18, h - 9, w - 11, h - 4);
                painter.drawLine(w - 11, h - 4, w - 3, h - 17);
            }
        }

        painter.setPen(plainPen(QColor(colours.border)));
        painter.drawRect(0, 0, w - 1, h - 1);

        painter.restore();
    };

    QPainter painter(this);
    if (!kymeter::paintCachedCell(painter, this, m_history, m_active, m_showToggleMark, drawDirect))
        drawDirect(painter, m_history);
    painter.end();
}

void KyCpuInfoWidget::fillWithPattern(QPainter *painter, QColor color)
{
    painter->save();
    painter->setPen(plainPen(color));
    const int w = width();
    const int h = height();
    for (int y = 3; y < h; y += 4)
        painter->drawLine(1, y, w - 2, y);
    painter->restore();
}
