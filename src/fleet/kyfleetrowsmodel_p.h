// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// What the rows model holds of each row, and how the source hands it the
// rows of an answer. Internal: not installed.
#ifndef KYFLEETROWSMODEL_P_H
#define KYFLEETROWSMODEL_P_H

#include <QList>
#include <QString>
#include <QVector>

#include <vector>

#include "kyfleetrowsmodel.h"

class KyFleetRowsModel::Private
{
public:
    struct Row {
        QString label;
        QString total;
        float busy = -1.0f;
        bool reachable = true;
        QVector<bool> active; // one per cell
        QVector<float> fractions;
        QVector<QList<float>> history;
        // Appended to history by update(): one list per cell, or none.
        QVector<QVector<float>> samples;
    };

    // Makes the rows those of next (their history aside), which keeps the
    // order of the rows it shares with these, as label order does: rows
    // that go are removed, new ones inserted, and every row's data changed
    // at once. A row's samples are appended
    // to its history, which keeps the newest historyLength; a row whose
    // cell count changed starts its history again.
    void update(KyFleetRowsModel *q, std::vector<Row> next);

    std::vector<Row> rows;
    int historyLength = 41;
};

#endif // KYFLEETROWSMODEL_P_H
