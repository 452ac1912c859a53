// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The fleet meter widget: one row of labels and cells per row of its
// source's rows model, kept in step with the model.
#include "kyfleetcpuwnd.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <functional>
#include <vector>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "kycellrepaint_p.h"
#include "kypalettecolours_p.h"
#include "kycpuinfowidget.h"
#include "kyfleetaccessible_p.h"
#include "kyfleetlabel_p.h"
#include "kyfleetmodel_p.h"
#include "kyfleetrowsmodel.h"
#include "kyfleetsource.h"

namespace {

constexpr int kSpacing = 2;

// The cells of one row. It takes whatever width the row leaves it and
// shares that out as the meter panel does; its own layout must not hold it
// at the cells' current widths, or it could never shrink.
class CellStrip : public QWidget
{
public:
    explicit CellStrip(QWidget *parent) : QWidget(parent)
    {
        m_layout = new QHBoxLayout(this);
        m_layout->setContentsMargins(1, 1, 1, 1);
        m_layout->setSpacing(kSpacing);
        m_layout->setSizeConstraint(QLayout::SetNoConstraint);
        m_layout->addStretch(0);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(23);
    }

    QList<KyCpuInfoWidget *> cells;

    void rebuild(int n)
    {
        qDeleteAll(cells);
        cells.clear();
        for (int i = 0; i < n; ++i) {
            auto *cell = new KyCpuInfoWidget(this);
            if (m_coloursFromPalette)
                cell->setColorsFromPalette(*m_coloursFromPalette);
            m_layout->insertWidget(i, cell, 0);
            cells.append(cell);
        }
        share(width());
    }

    void setMaxInfoWidth(int w)
    {
        m_maxInfoWidth = w;
        share(width());
    }

    void setColorsFromPalette(bool on)
    {
        m_coloursFromPalette = on;
        for (KyCpuInfoWidget *cell : cells)
            cell->setColorsFromPalette(on);
    }

protected:
    void resizeEvent(QResizeEvent *event) override { share(event->size().width()); }

private:
    void share(int width)
    {
        const int w = kyfleet::cellWidthFor(width, int(cells.size()), m_layout->spacing(), m_maxInfoWidth);
        for (KyCpuInfoWidget *cell : cells)
            cell->setFixedWidth(w);
    }

    QHBoxLayout *m_layout = nullptr;
    int m_maxInfoWidth = 40;
    std::optional<bool> m_coloursFromPalette; // until the host chooses, the cells' own rule
};

// A one-line plain-text label that never holds its row wider than it is
// given: it shows what fits, cut with an ellipsis, and the whole text in
// its tooltip, as plain in both. The text is bounded too, so no server's label costs more
// than a line of layout.
class ElidedLabel : public QLabel
{
public:
    ElidedLabel(int maxChars, QWidget *parent) : QLabel(parent), m_maxChars(maxChars)
    {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    void setFullText(const QString &text)
    {
        m_full = kyfleet::boundedText(text, m_maxChars);
        m_natural = fontMetrics().horizontalAdvance(m_full);
        updateGeometry();
        elide();
    }
    const QString &fullText() const { return m_full; }
    int naturalWidth() const { return m_natural; }

    // Lays the label out at width pixels while there is room, as a column
    // every row shares, and narrower when there is not: never held wider.
    void setColumnWidth(int width)
    {
        m_column = width;
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setMaximumWidth(width);
        updateGeometry();
    }

    QSize sizeHint() const override { return QSize(m_column >= 0 ? m_column : m_natural, QLabel::sizeHint().height()); }
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide()
    {
        const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, width());
        if (shown != text())
            QLabel::setText(shown);
        // A tooltip that looks like markup is drawn as rich text: escaped
        // inside <qt>, the server's text stays text there too.
        setToolTip(shown == m_full ? QString() : QStringLiteral("<qt>") + m_full.toHtmlEscaped() + QStringLiteral("</qt>"));
    }

    int m_maxChars;
    int m_natural = 0;
    int m_column = -1;
    QString m_full;
};

// Calls back when the watched widget is resized.
class ResizeWatch : public QObject
{
public:
    ResizeWatch(QWidget *watched, std::function<void()> resized) : QObject(watched), m_resized(std::move(resized))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_resized();
        return false;
    }

private:
    std::function<void()> m_resized;
};

// Longest status shown, in characters: it quotes the server.
constexpr int kMaxStatusChars = 1024;

struct Row {
    std::string label;
    QWidget *widget = nullptr;
    ElidedLabel *name = nullptr;
    QLabel *total = nullptr;
    CellStrip *strip = nullptr;
};

} // namespace

class KyFleetCpuWnd::Private
{
public:
    explicit Private(KyFleetCpuWnd *owner) : q(owner) {}

    KyFleetCpuWnd *q;
    KyFleetSource *source = nullptr;
    int maxInfoWidth = 40;
    std::optional<bool> coloursFromPalette; // until the host chooses, the cells' own rule
    KyFleetRowsModel *model = nullptr;
    std::vector<Row> rows; // the model's, in its order
    // Rows made whose cells wait for an event of their own: a first answer
    // brings every row at once, a thousand cells or more, and making them
    // all in the answer's event would hold the GUI thread for milliseconds.
    std::set<std::string> unbuilt;
    // Answers taken while rows wait: answered() says that the rows show
    // the answer, so it is told once they do.
    QList<bool> heldAnswers;

    QVBoxLayout *rowsLayout = nullptr;
    QLabel *hiddenLabel = nullptr;
    ElidedLabel *statusLabel = nullptr;

    Row makeRow(const QString &label)
    {
        Row row;
        row.label = label.toStdString();
        row.widget = new QWidget(q);
        row.widget->setObjectName(label);
        auto *layout = new QHBoxLayout(row.widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        // The label is the server's text: as rich text, an <img> in it
        // would have Qt's image loader open local files.
        row.name = new ElidedLabel(int(kyfleet::kMaxLabelChars), row.widget);
        row.name->setObjectName(QStringLiteral("name"));
        row.name->setFullText(label);
        row.total = new QLabel(row.widget);
        row.total->setObjectName(QStringLiteral("total"));
        row.total->setFixedWidth(row.total->fontMetrics().horizontalAdvance(QStringLiteral("CPU:100.00%")) + 4);
        row.strip = new CellStrip(row.widget);
        row.strip->setMaxInfoWidth(maxInfoWidth);
        if (coloursFromPalette)
            row.strip->setColorsFromPalette(*coloursFromPalette);
        layout->addWidget(row.name, 0);
        layout->addWidget(row.total, 0);
        layout->addWidget(row.strip, 1);
        return row;
    }

    Row *find(const std::string &key)
    {
        for (Row &row : rows)
            if (row.label == key)
                return &row;
        return nullptr;
    }

    // Rows new to the model: laid out in its order, their cells made in
    // an event of their own.
    void insertRows(int first, int last)
    {
        for (int i = first; i <= last; ++i) {
            const QString label = model->index(i, 0).data(KyFleetRowsModel::LabelRole).toString();
            const Row row = makeRow(label);
            rows.insert(rows.begin() + i, row);
            unbuilt.insert(row.label);
            // Dropped with the row if it goes first.
            QMetaObject::invokeMethod(row.widget, [this, key = row.label]() { build(key); }, Qt::QueuedConnection);
            rowsLayout->insertWidget(i, row.widget);
        }
        sizeNames();
    }

    void removeRows(int first, int last)
    {
        for (int i = last; i >= first; --i) {
            unbuilt.erase(rows[std::size_t(i)].label);
            delete rows[std::size_t(i)].widget;
            rows.erase(rows.begin() + i);
        }
        sizeNames();
    }

    // What changed in the rows: their colours, totals and cells, and the
    // samples an answer appends to them.
    void changeRows(int first, int last)
    {
        for (int i = first; i <= last && i < int(rows.size()); ++i) {
            const QModelIndex index = model->index(i, 0);
            Row &row = rows[std::size_t(i)];
            const bool reachable = index.data(KyFleetRowsModel::ReachableRole).toBool();
            row.name->setEnabled(reachable);
            row.total->setEnabled(reachable);
            row.total->setText(index.data(KyFleetRowsModel::TotalRole).toString());
            if (!unbuilt.count(row.label))
                syncCells(index, row);
            const QVariantList samples = index.data(KyFleetRowsModel::SamplesRole).toList();
            if (!samples.isEmpty())
                feed(row, samples);
        }
    }

    // What is not a row: the hidden machines' line, and answers that
    // waited for rows still being made.
    void syncFooter()
    {
        const QString hidden = source->hiddenText();
        hiddenLabel->setVisible(!hidden.isEmpty());
        if (!hidden.isEmpty())
            hiddenLabel->setText(hidden);
        if (unbuilt.empty())
            tellHeldAnswers();
    }

    void syncCells(const QModelIndex &index, Row &row)
    {
        const QVariantList active = index.data(KyFleetRowsModel::ActiveRole).toList();
        const int n = int(active.size());
        if (row.strip->cells.size() != n)
            row.strip->rebuild(n);
        for (int i = 0; i < n; ++i)
            row.strip->cells.at(i)->setActive(active.at(i).toBool());
    }

    // Makes a waiting row's cells, while it is still hidden so that no cell
    // has a show or a layout of its own to do, and shows it.
    void build(const std::string &key)
    {
        Row *row = find(key);
        if (!row || !unbuilt.erase(key))
            return;
        syncCells(model->index(int(row - rows.data()), 0), *row);
        row->widget->show();
        if (unbuilt.empty())
            tellHeldAnswers();
    }

    void answered(bool ok)
    {
        if (unbuilt.empty())
            Q_EMIT q->answered(ok);
        else
            heldAnswers.append(ok);
    }

    void tellHeldAnswers()
    {
        const QList<bool> held = std::exchange(heldAnswers, QList<bool>());
        for (bool ok : held)
            Q_EMIT q->answered(ok);
    }

    void feed(Row &row, const QVariantList &samples)
    {
        build(row.label); // a row's samples may come before its own event
        CellStrip *strip = row.strip;
        const QList<KyCpuInfoWidget *> &cells = strip->cells;
        // A row new to the view takes a whole past at once, dozens of
        // samples a cell: the strip repaints once for all of them.
        KyCellRepaintBatch oneRepaint(strip);
        for (int i = 0; i < cells.size() && i < samples.size(); ++i)
            for (const QVariant &v : samples.at(i).toList())
                cells.at(i)->addCpuInfo(v.toFloat());
    }

    // One width for every name, so the cells line up: the longest name's,
    // but never more than a third of the widget; longer names are elided.
    void sizeNames()
    {
        int width = 0;
        for (const Row &row : rows)
            width = qMax(width, row.name->naturalWidth());
        width = qMin(width, q->width() / 3);
        // At once, as the rest of the row is laid out: a name waiting for
        // the next layout would show nothing until then. A row still
        // hidden is laid out as it is shown.
        for (const Row &row : rows) {
            row.name->setColumnWidth(width);
            if (row.widget->isVisible())
                row.widget->layout()->activate();
        }
    }
};

KyFleetCpuWnd::KyFleetCpuWnd(QWidget *parent) : QWidget(parent), d(new Private(this))
{
    kyfleet::installFleetAccessibility(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(2);
    d->rowsLayout = new QVBoxLayout;
    d->rowsLayout->setContentsMargins(0, 0, 0, 0);
    d->rowsLayout->setSpacing(2);
    layout->addLayout(d->rowsLayout);
    d->hiddenLabel = new QLabel(this);
    d->hiddenLabel->setObjectName(QStringLiteral("hidden"));
    d->hiddenLabel->setTextFormat(Qt::PlainText);
    d->hiddenLabel->hide();
    layout->addWidget(d->hiddenLabel);
    d->statusLabel = new ElidedLabel(kMaxStatusChars, this); // it quotes the server
    d->statusLabel->setObjectName(QStringLiteral("status"));
    layout->addWidget(d->statusLabel);
    layout->addStretch(1);

    new ResizeWatch(this, [this]() { d->sizeNames(); });

    d->source = new KyFleetSource(this);
    d->model = d->source->rows();
    connect(d->model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { d->insertRows(first, last); });
    connect(d->model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { d->removeRows(first, last); });
    connect(d->model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) { d->changeRows(from.row(), to.row()); });
    connect(d->source, &KyFleetSource::rowsChanged, this, [this]() { d->syncFooter(); });
    connect(d->source, &KyFleetSource::statusChanged, this, [this](const QString &status) {
        d->statusLabel->setFullText(status);
        Q_EMIT statusChanged(status);
    });
    connect(d->source, &KyFleetSource::answered, this, [this](bool ok) { d->answered(ok); });
}

KyFleetCpuWnd::~KyFleetCpuWnd()
{
    // Before the rows: the source tells nobody any more.
    delete d->source;
    d->source = nullptr;
}

void KyFleetCpuWnd::setSource(const QUrl &url)
{
    d->source->setSource(url);
}

QUrl KyFleetCpuWnd::source() const
{
    return d->source->source();
}

void KyFleetCpuWnd::setSelector(const QString &matchers)
{
    d->source->setSelector(matchers);
}

QString KyFleetCpuWnd::selector() const
{
    return d->source->selector();
}

void KyFleetCpuWnd::setLabelName(const QString &name)
{
    d->source->setLabelName(name);
}

QString KyFleetCpuWnd::labelName() const
{
    return d->source->labelName();
}

void KyFleetCpuWnd::setBearerToken(const QString &token)
{
    d->source->setBearerToken(token);
}

void KyFleetCpuWnd::setBasicAuth(const QString &user, const QString &password)
{
    d->source->setBasicAuth(user, password);
}

void KyFleetCpuWnd::clearCredentials()
{
    d->source->clearCredentials();
}

void KyFleetCpuWnd::setInterval(int ms)
{
    d->source->setInterval(ms);
}

int KyFleetCpuWnd::interval() const
{
    return d->source->interval();
}

void KyFleetCpuWnd::setMaxRows(int rows)
{
    d->source->setMaxRows(rows);
}

int KyFleetCpuWnd::maxRows() const
{
    return d->source->maxRows();
}

void KyFleetCpuWnd::setMaxInfoWidth(int pixels)
{
    d->maxInfoWidth = pixels;
    // A cell shows one column per sample plus one hidden at its right edge.
    d->source->setHistoryLength(qMin(pixels, 1000) + 1);
    for (const Row &row : d->rows)
        row.strip->setMaxInfoWidth(pixels);
}

int KyFleetCpuWnd::maxInfoWidth() const
{
    return d->maxInfoWidth;
}

void KyFleetCpuWnd::setColorsFromPalette(bool on)
{
    d->coloursFromPalette = on;
    for (const Row &row : d->rows)
        row.strip->setColorsFromPalette(on);
}

bool KyFleetCpuWnd::colorsFromPalette() const
{
    return d->coloursFromPalette.value_or(kymeter::isDarkPalette(palette()));
}

void KyFleetCpuWnd::setMaxBodySize(qint64 bytes)
{
    d->source->setMaxBodySize(bytes);
}

qint64 KyFleetCpuWnd::maxBodySize() const
{
    return d->source->maxBodySize();
}

void KyFleetCpuWnd::setVanishDelay(int ms)
{
    d->source->setVanishDelay(ms);
}

int KyFleetCpuWnd::vanishDelay() const
{
    return d->source->vanishDelay();
}

QString KyFleetCpuWnd::statusText() const
{
    return d->source->statusText();
}

bool KyFleetCpuWnd::lastAnswerOk() const
{
    return d->source->lastAnswerOk();
}

int KyFleetCpuWnd::machineCount() const
{
    return d->source->machineCount();
}

int KyFleetCpuWnd::hiddenCount() const
{
    return d->source->hiddenCount();
}

QStringList KyFleetCpuWnd::shownMachines() const
{
    return d->source->shownMachines();
}

QVector<float> KyFleetCpuWnd::machineFractions(const QString &label) const
{
    return d->source->machineFractions(label);
}

float KyFleetCpuWnd::machineTotal(const QString &label) const
{
    return d->source->machineTotal(label);
}

void KyFleetCpuWnd::refresh()
{
    d->source->refresh();
}
