// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The fleet's rows model: its roles, and bringing its rows in line with
// an answer's.
#include "kyfleetrowsmodel_p.h"

#include <QSet>
#include <QVariantList>

#include <algorithm>
#include <utility>

namespace {

// Holds the rows behind a Qt list model and brings them in line with a new list. Private::update()
// removes rows whose labels are gone, inserts bare rows for new labels, then moves the values over
// by position and appends the samples to each history; data() and rowOf() read the result. Labels
// must be distinct and in the same relative order in both lists, or a row would take another
// machine's values.
QVariantList listOf(const QVector<float> &values)
{
    QVariantList out;
    out.reserve(values.size());
    for (float v : values)
        out.append(double(v));
    return out;
}

template<typename Cells>
QVariantList listsOf(const Cells &cells)
{
    QVariantList out;
    out.reserve(cells.size());
    for (const auto &cell : cells) {
        QVariantList values;
        values.reserve(cell.size());
        for (float v : cell)
            values.append(double(v));
        // The explicit QVariant keeps each cell as one nested list; appending the QVariantList
        // itself would splice its values into out.
        out.append(QVariant(values));
    }
    return out;
}

} // namespace

KyFleetRowsModel::KyFleetRowsModel(QObject *parent) : QAbstractListModel(parent), d(new Private) {}

KyFleetRowsModel::~KyFleetRowsModel() = default;

int KyFleetRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(d->rows.size());
}

QVariant KyFleetRowsModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid, foreign and out-of-range indexes, so the row access below stays within
    // the vector.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const Private::Row &row = d->rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case LabelRole: return row.label;
    case TotalRole: return row.total;
    case BusyRole: return double(row.busy);
    case ReachableRole: return row.reachable;
    case CellsRole: return int(row.active.size());
    case ActiveRole: {
        QVariantList out;
        out.reserve(row.active.size());
        for (bool on : row.active)
            out.append(on);
        return out;
    }
    case FractionsRole: return listOf(row.fractions);
    case HistoryRole: return listsOf(row.history);
    case SamplesRole: return listsOf(row.samples);
    default: return QVariant();
    }
}

QHash<int, QByteArray> KyFleetRowsModel::roleNames() const
{
    return {
        {LabelRole, "label"},         {TotalRole, "total"},         {BusyRole, "busy"},
        {ReachableRole, "reachable"}, {CellsRole, "cells"},         {ActiveRole, "active"},
        {FractionsRole, "fractions"}, {HistoryRole, "history"},     {SamplesRole, "samples"},
    };
}

int KyFleetRowsModel::rowOf(const QString &label) const
{
    const auto it = std::find_if(d->rows.begin(), d->rows.end(), [&](const Private::Row &r) { return r.label == label; });
    return it == d->rows.end() ? -1 : int(it - d->rows.begin());
}

void KyFleetRowsModel::Private::update(KyFleetRowsModel *q, std::vector<Row> next)
{
    const int before = int(rows.size());
    QSet<QString> wanted;
    for (const Row &r : next)
        wanted.insert(r.label);
    // Rows that go, each run of neighbours at once, from the last.
    for (int i = int(rows.size()) - 1; i >= 0;) {
        if (wanted.contains(rows[std::size_t(i)].label)) {
            --i;
            continue;
        }
        // Going from the end leaves the indexes still to visit unchanged. With rows A B C D and
        // next A D E, D stays, then C widens the run to B and rows 1 to 2 go in one call.
        int first = i;
        while (first > 0 && !wanted.contains(rows[std::size_t(first) - 1].label))
            --first;
        q->beginRemoveRows(QModelIndex(), first, i);
        rows.erase(rows.begin() + first, rows.begin() + i + 1);
        q->endRemoveRows();
        i = first - 1;
    }
    // The rows left are in next's order already: the rest are new, each
    // run of new neighbours inserted at once.
    QSet<QString> have;
    for (const Row &r : rows)
        have.insert(r.label);
    for (int i = 0; i < int(next.size());) {
        if (have.contains(next[std::size_t(i)].label)) {
            ++i;
            continue;
        }
        int last = i;
        while (last + 1 < int(next.size()) && !have.contains(next[std::size_t(last) + 1].label))
            ++last;
        // Everything before i already matches next, so i is the position in rows too. The new rows
        // hold just their label until the loop below fills them.
        q->beginInsertRows(QModelIndex(), i, last);
        for (int k = i; k <= last; ++k) {
            Row fresh;
            fresh.label = next[std::size_t(k)].label;
            rows.insert(rows.begin() + k, std::move(fresh));
        }
        q->endInsertRows();
        i = last + 1;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Row &row = rows[i];
        Row &from = next[i];
        row.total = std::move(from.total);
        row.busy = from.busy;
        row.reachable = from.reachable;
        row.fractions = std::move(from.fractions);
        // New processors make new cells, as a view's do.
        if (from.active.size() != row.active.size())
            row.history = QVector<QList<float>>(from.active.size());
        // Has to follow the size comparison above, which needs the old cells. A new row starts
        // with no cells, so its history gets its size there as well.
        row.active = std::move(from.active);
        row.samples = std::move(from.samples);
        // A row that brings no samples keeps its history as it is.
        for (int c = 0; c < row.history.size() && c < row.samples.size(); ++c) {
            QList<float> &h = row.history[c];
            for (float v : row.samples.at(c))
                h.append(v);
            // Drops the oldest samples: with a length of 41, 40 held and 3 appended make 43, so
            // the first 2 go.
            if (h.size() > historyLength)
                h.erase(h.begin(), h.begin() + (h.size() - historyLength));
        }
    }
    // Naming no roles tells views that any of them may have changed. An empty model has no first
    // or last index to give.
    if (!rows.empty())
        Q_EMIT q->dataChanged(q->index(0), q->index(int(rows.size()) - 1));
    // Compares the totals, so one machine replacing another does not signal a new count.
    if (int(rows.size()) != before)
        Q_EMIT q->countChanged();
}
