// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The FleetMeter item: keeping its rows in step with the source's rows
// model, their layout and painting.
#include "kyfleetmeteritem_p.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QQuickWindow>
#include <QScreen>

#include "kycpucellpaint.h"
#include "kyfleetmeteraccessible_p.h"
#include "kyfleetlabel_p.h"
#include "kyfleetmodel_p.h"
#include "kyfleetrowsmodel.h"
#include "kyfleetsource.h"

namespace {

// The widget's layout: margins of 1 around everything, 2 between rows and
// between cells, 6 between a row's name, total and cells; a row of cells
// is 23 pixels high, its cells 21 inside a 1-pixel margin.
const int kMargin = 1;
const int kRowSpacing = 2;
const int kRowGap = 6;
const int kCellSpacing = 2;
const int kStripHeight = 23;
const int kCellHeight = 21;

// The application's font as widgets on the item's screen get it: a widget
// measures and draws points at the screen's logical resolution, the item's
// image at the default one, which Qt 5's offscreen screen does not share.
QFont fontFor(const QQuickItem *item)
{
    // Before the item has a window the primary screen stands in. With a 10-point font, a screen of
    // 120 dots per inch and images of 96, the size becomes 10 * 120 / 96 = 12.5 points.
    QFont font = QGuiApplication::font();
    const QScreen *screen = item->window() && item->window()->screen() ? item->window()->screen() : QGuiApplication::primaryScreen();
    const int imageDpi = QImage(1, 1, QImage::Format_ARGB32_Premultiplied).logicalDpiY();
    // A font set in pixels reports a point size of -1 and needs no conversion, so it is left as it
    // is.
    if (screen && imageDpi > 0 && font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * screen->logicalDotsPerInchY() / imageDpi);
    return font;
}

// A font taller than the strip makes the whole row taller. Row tops, row rectangles and the
// implicit height must all use this one figure, or texts and cells drift apart further down.
int rowHeightFor(const QFontMetrics &fm)
{
    return qMax(kStripHeight, fm.height());
}

} // namespace

// m_rows mirrors the rows model by index: row i here has to be row i there. It follows the model
// through the insert, remove and data-change signals alone.
KyFleetMeterItem::KyFleetMeterItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
    , m_source(new KyFleetSource(this))
    , m_model(m_source->rows())
    , m_paletteFollower(new kyquick::PaletteFollower(this, [this] { update(); }))
{
    // The interval last announced. Both setInterval() and the answered handler compare the
    // source's interval with it, so one change is signalled once.
    m_interval = m_source->interval();
    // A Tab stop, from which screen-reader users walk the cells.
    setActiveFocusOnTab(true);
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { insertRows(first, last); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { removeRows(first, last); });
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) { changeRows(from.row(), to.row()); });
    connect(m_source, &KyFleetSource::rowsChanged, this, [this]() {
        update();
        Q_EMIT rowsChanged();
    });
    connect(m_source, &KyFleetSource::statusChanged, this, [this]() {
        update();
        Q_EMIT statusTextChanged();
    });
    // The interval may differ by the time an answer arrives without setInterval() having run, so
    // it is checked here too. The accessible parts are brought into step before answered() goes
    // out, so the host's handlers find them current.
    connect(m_source, &KyFleetSource::answered, this, [this](bool ok) {
        if (m_source->interval() != m_interval) {
            m_interval = m_source->interval();
            Q_EMIT intervalChanged();
        }
        kyquick::announceAnswer(this);
        Q_EMIT answered(ok);
    });
    // The name cap, the strip and the cells' share of it all derive from the width, so a new width
    // moves nearly everything drawn.
    connect(this, &QQuickItem::widthChanged, this, [this]() { update(); });
    updateImplicitSize();
}

void KyFleetMeterItem::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    kyquick::makeAccessible(this);
}

// Left to QObject's own clean-up, the source would be deleted as a child only after m_rows and the
// other members were gone.
KyFleetMeterItem::~KyFleetMeterItem()
{
    // Before the rows: the source tells nobody any more.
    delete m_source;
}

QUrl KyFleetMeterItem::source() const
{
    return m_source->source();
}

void KyFleetMeterItem::setSource(const QUrl &url)
{
    // The given address is compared without its user name and password. An empty one is passed on
    // and signalled even when the source's is empty already.
    if (url.adjusted(QUrl::RemoveUserInfo) == m_source->source() && !url.isEmpty())
        return;
    m_source->setSource(url);
    Q_EMIT sourceChanged();
}

QString KyFleetMeterItem::selector() const
{
    return m_source->selector();
}

void KyFleetMeterItem::setSelector(const QString &matchers)
{
    if (matchers == m_source->selector())
        return;
    m_source->setSelector(matchers);
    Q_EMIT selectorChanged();
}

QString KyFleetMeterItem::labelName() const
{
    return m_source->labelName();
}

void KyFleetMeterItem::setLabelName(const QString &name)
{
    if (name == m_source->labelName())
        return;
    m_source->setLabelName(name);
    Q_EMIT labelNameChanged();
}

QString KyFleetMeterItem::bearerToken() const
{
    return m_token;
}

void KyFleetMeterItem::setBearerToken(const QString &token)
{
    if (token == m_token)
        return;
    m_token = token;
    applyCredentials();
}

QString KyFleetMeterItem::bearerTokenFile() const
{
    return m_tokenFile;
}

void KyFleetMeterItem::setBearerTokenFile(const QString &path)
{
    if (path == m_tokenFile)
        return;
    m_tokenFile = path;
    applyCredentials();
}

QString KyFleetMeterItem::user() const
{
    return m_user;
}

void KyFleetMeterItem::setUser(const QString &user)
{
    if (user == m_user)
        return;
    m_user = user;
    applyCredentials();
}

QString KyFleetMeterItem::password() const
{
    return m_password;
}

void KyFleetMeterItem::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    applyCredentials();
}

// Picks one kind of credentials from the four kept strings: the token file wins over the token,
// and the token over user and password, of which either alone is enough. Choosing again from all
// four after each change makes the order in which the host sets them irrelevant: with a token and
// a user set, clearing the token falls back to the user.
void KyFleetMeterItem::applyCredentials()
{
    if (!m_tokenFile.isEmpty())
        m_source->setBearerTokenFile(m_tokenFile);
    else if (!m_token.isEmpty())
        m_source->setBearerToken(m_token);
    else if (!m_user.isEmpty() || !m_password.isEmpty())
        m_source->setBasicAuth(m_user, m_password);
    else
        m_source->clearCredentials();
    Q_EMIT credentialsChanged();
}

int KyFleetMeterItem::interval() const
{
    return m_source->interval();
}

// The value is read back from the source instead of trusting ms, so the signal tells of the
// interval really in force.
void KyFleetMeterItem::setInterval(int ms)
{
    m_source->setInterval(ms);
    if (m_source->interval() == m_interval)
        return;
    m_interval = m_source->interval();
    Q_EMIT intervalChanged();
}

int KyFleetMeterItem::maxRows() const
{
    return m_source->maxRows();
}

// Compared before and after, so that a value the source does not take up raises no signal.
void KyFleetMeterItem::setMaxRows(int rows)
{
    const int before = m_source->maxRows();
    m_source->setMaxRows(rows);
    if (m_source->maxRows() != before)
        Q_EMIT maxRowsChanged();
}

int KyFleetMeterItem::maxInfoWidth() const
{
    return m_maxInfoWidth;
}

void KyFleetMeterItem::setMaxInfoWidth(int pixels)
{
    if (pixels == m_maxInfoWidth)
        return;
    // Stored before maxInfoWidthChanged() goes out, because the accessible parts place their cells
    // again on that signal, through cellRect(). The limit of 1000 below bounds the samples kept,
    // not the width: 40 asks for 41 samples, 5000 for 1001.
    m_maxInfoWidth = pixels;
    // A cell shows one column per sample plus one hidden at its right edge.
    m_source->setHistoryLength(qMin(pixels, 1000) + 1);
    update();
    Q_EMIT maxInfoWidthChanged();
}

QString KyFleetMeterItem::statusText() const
{
    return m_source->statusText();
}

bool KyFleetMeterItem::lastAnswerOk() const
{
    return m_source->lastAnswerOk();
}

QString KyFleetMeterItem::hiddenText() const
{
    return m_source->hiddenText();
}

int KyFleetMeterItem::machineCount() const
{
    return m_source->machineCount();
}

int KyFleetMeterItem::hiddenCount() const
{
    return m_source->hiddenCount();
}

QStringList KyFleetMeterItem::shownMachines() const
{
    return m_source->shownMachines();
}

void KyFleetMeterItem::refresh()
{
    m_source->refresh();
}

QAbstractItemModel *KyFleetMeterItem::rows() const
{
    return m_model;
}

// A new row has its label but no cells: these come with the first changeRows() that reports
// processors. Going upwards from first keeps each insertion at its model index.
void KyFleetMeterItem::insertRows(int first, int last)
{
    for (int i = first; i <= last; ++i) {
        Row row;
        row.label = m_model->index(i, 0).data(KyFleetRowsModel::LabelRole).toString();
        m_rows.insert(i, row);
    }
    updateImplicitSize();
    update();
}

void KyFleetMeterItem::removeRows(int first, int last)
{
    // The model's last is inclusive and erase() stops before its end, hence the + 1: first 1 and
    // last 2 erase rows 1 and 2.
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    updateImplicitSize();
    update();
}

// Takes over the state of the rows from first to last and appends their samples to the cells'
// histories. Samples are added, not replaced, so a data change that carried the same ones twice
// would draw them twice.
void KyFleetMeterItem::changeRows(int first, int last)
{
    // Computed once for all the rows, since it depends on the labels, the font and the item's
    // width, none of which the loop changes.
    const int stripWidth = layout().stripWidth;
    for (int i = first; i <= last && i < m_rows.size(); ++i) {
        const QModelIndex index = m_model->index(i, 0);
        Row &row = m_rows[i];
        const QVariantList active = index.data(KyFleetRowsModel::ActiveRole).toList();
        const int n = int(active.size());
        // A different processor count empties every history of the row, also those of processors
        // that remain: going from 4 to 6 starts six empty cells.
        if (row.histories.size() != n) {
            // New processors make new cells, as the widget's do.
            row.histories = QVector<QList<float>>(n);
            row.active = QVector<bool>(n, true);
        }
        for (int c = 0; c < n; ++c)
            row.active[c] = active.at(c).toBool();
        row.reachable = index.data(KyFleetRowsModel::ReachableRole).toBool();
        row.total = index.data(KyFleetRowsModel::TotalRole).toString();
        const QVariantList samples = index.data(KyFleetRowsModel::SamplesRole).toList();
        // The same width cellRectAt() works out for drawing; the two calls must keep the same
        // arguments, so that histories are kept for the cells as drawn.
        const int w = kyfleet::cellWidthFor(stripWidth, n, kCellSpacing, m_maxInfoWidth);
        // A cell with no entry in samples keeps its history unchanged, and entries beyond the last
        // cell are ignored.
        for (int c = 0; c < n && c < samples.size(); ++c)
            for (const QVariant &v : samples.at(c).toList())
                KyAppendCpuSample(row.histories[c], v.toFloat(), w);
    }
    update();
}

// Compares the label as the model gives it, not the form kyfleet::shownLabel() makes for display.
// cellRect() and rowRect() turn the -1 for an unknown machine into an empty rectangle.
int KyFleetMeterItem::indexOf(const QString &machine) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).label == machine)
            return i;
    return -1;
}

// Splits the width into name, total and strip of cells, shared by all rows so their columns line
// up. At a width of 400, with a widest name of 200 and a total text of 76, the name gets 133, the
// total 80, and the strip starts at 1 + 133 + 6 + 80 + 6 = 226 and is 398 - 133 - 80 - 12 = 173
// wide, ending at the right margin.
KyFleetMeterItem::Layout KyFleetMeterItem::layout() const
{
    const QFontMetrics fm(fontFor(this));
    const int inner = int(width()) - 2 * kMargin;
    Layout l;
    for (const Row &row : m_rows)
        l.nameWidth = qMax(l.nameWidth, fm.horizontalAdvance(kyfleet::shownLabel(row.label)));
    // At most a third of the width, so a long label cannot crowd out the cells; paint() elides
    // what does not fit.
    l.nameWidth = qMin(l.nameWidth, int(width()) / 3);
    // Measured from a fixed text, not the current totals, so the cells do not shift sideways as
    // the figures change.
    l.totalWidth = fm.horizontalAdvance(QStringLiteral("CPU:100.00%")) + 4;
    l.stripX = kMargin + l.nameWidth + kRowGap + l.totalWidth + kRowGap;
    l.stripWidth = qMax(0, inner - l.nameWidth - l.totalWidth - 2 * kRowGap);
    return l;
}

// An index equal to the number of rows is valid too: paint() uses it for the first text line below
// them. With rows 23 high, row 2 starts at 1 + 2 * 25 = 51.
int KyFleetMeterItem::rowTop(int index) const
{
    return kMargin + index * (rowHeightFor(QFontMetrics(fontFor(this))) + kRowSpacing);
}

void KyFleetMeterItem::updateImplicitSize()
{
    const QFontMetrics fm(fontFor(this));
    // Room for two text lines is counted even while both texts are empty, so their appearing does
    // not resize the item. Three rows of 23 and a font 16 high give 3 * 25 + 2 * 18 = 111, plus
    // the margins 113.
    const int lines = int(m_rows.size()) * (rowHeightFor(fm) + kRowSpacing) + 2 * (fm.height() + kRowSpacing);
    setImplicitSize(400, 2 * kMargin + lines);
}

// Measures every label anew on each call; paint() calls cellRectAt() with one layout for all cells
// instead.
QRect KyFleetMeterItem::cellRect(const QString &machine, int cell) const
{
    const int index = indexOf(machine);
    return index < 0 ? QRect() : cellRectAt(index, cell, layout());
}

// The caller must pass a valid row index; only the cell is checked. With the strip at 226 and
// cells 40 wide, cell 2 starts at 226 + 1 + 2 * 42 = 311. In a row 31 high the cells begin (31 -
// 23) / 2 + 1 = 5 pixels below its top.
QRect KyFleetMeterItem::cellRectAt(int index, int cell, const Layout &l) const
{
    if (cell < 0 || cell >= m_rows.at(index).histories.size())
        return QRect();
    const int w = kyfleet::cellWidthFor(l.stripWidth, int(m_rows.at(index).histories.size()), kCellSpacing, m_maxInfoWidth);
    const int y = rowTop(index) + (rowHeightFor(QFontMetrics(fontFor(this))) - kStripHeight) / 2 + 1;
    return QRect(l.stripX + 1 + cell * (w + kCellSpacing), y, w, kCellHeight);
}

QRect KyFleetMeterItem::rowRect(const QString &machine) const
{
    const int index = indexOf(machine);
    if (index < 0)
        return QRect();
    return QRect(kMargin, rowTop(index), int(width()) - 2 * kMargin, rowHeightFor(QFontMetrics(fontFor(this))));
}

void KyFleetMeterItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    // The window is null when the item leaves its scene.
    if (change == ItemSceneChange)
        m_paletteFollower->setWindow(value.window);
}

void KyFleetMeterItem::paint(QPainter *painter)
{
    const Layout l = layout();
    const QFont font = fontFor(this);
    const QFontMetrics fm(font);
    const QPalette palette = QGuiApplication::palette();
    // The rule of a panel whose host chose no colours.
    const QPalette *cellPalette = kyquick::cellPalette(palette);
    painter->setFont(font);
    const int h = rowHeightFor(fm);
    int index = 0;
    for (const Row &row : m_rows) {
        const int top = rowTop(index);
        // The pen serves both name and total, so an unreachable machine has both greyed.
        painter->setPen(palette.color(row.reachable ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        const QString name = fm.elidedText(kyfleet::shownLabel(row.label), Qt::ElideRight, l.nameWidth);
        painter->drawText(QRect(kMargin, top, l.nameWidth, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
        painter->drawText(QRect(kMargin + l.nameWidth + kRowGap, top, l.totalWidth, h),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, row.total);
        for (int i = 0; i < row.histories.size(); ++i) {
            const QRect r = cellRectAt(index, i, l);
            // All cells of a row have the same width, so if one has no room, none of the rest has.
            if (r.width() <= 0)
                break;
            // The cell is painted from the origin, so the painter is moved there and put back
            // before the next cell or text.
            painter->save();
            painter->translate(r.topLeft());
            kyquick::paintCell(*painter, r.size(), row.histories.at(i), row.active.at(i), cellPalette);
            painter->restore();
        }
        ++index;
    }
    // The index now equals the number of rows, so this is the line just below the last one, or the
    // top margin when there are none.
    int top = rowTop(index);
    painter->setPen(palette.color(QPalette::Active, QPalette::WindowText));
    const int inner = int(width()) - 2 * kMargin;
    for (const QString &line : {m_source->hiddenText(), m_source->statusText()}) {
        // An empty text takes no line, so the status moves up when no machine is hidden.
        if (line.isEmpty())
            continue;
        // Cutting the text to 1024 characters first bounds the work of measuring it for elision.
        painter->drawText(QRect(kMargin, top, inner, fm.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          fm.elidedText(line.left(1024), Qt::ElideRight, inner));
        top += fm.height() + kRowSpacing;
    }
}
