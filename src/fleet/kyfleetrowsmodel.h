// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

/// \file
/// The fleet meter's rows as an item model, for views and QML delegates.
#ifndef KYFLEETROWSMODEL_H
#define KYFLEETROWSMODEL_H

#include <QAbstractListModel>
#include <QHash>

#include <memory>

#include "kycpuusage_export.h"

class KyFleetSource;

/// The rows a KyFleetSource shows, one per machine, in label order (its
/// shownMachines()); made by the source, which owns it (KyFleetSource::rows()).
///
/// A machine that comes or goes inserts or removes its row, with the
/// begin and end calls, so a view keeps the other rows' delegates; in label
/// order, the rows that stay keep their order. Each answer then changes the
/// rows' data with one dataChanged() over all of them, and so does every
/// other change of the rows (a failure, another maxRows).
///
/// Thread: the source's, the GUI thread.
class KYCPUUSAGE_EXPORT KyFleetRowsModel : public QAbstractListModel
{
    Q_OBJECT
    /// The number of rows.
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    /// The roles of a row, with their QML names.
    enum Role {
        LabelRole = Qt::UserRole + 1, ///< "label": the machine's label, as the server gave it (also Qt::DisplayRole)
        TotalRole,     ///< "total": the total as the row writes it, "CPU:45.68%", or "CPU:   --" before its first interval
        BusyRole,      ///< "busy": the same total as a busy fraction, 0 to 1; -1 before its first interval
        ReachableRole, ///< "reachable": whether the machine was in the last good answer
        CellsRole,     ///< "cells": how many cells the row has, one per processor its answers name
        ActiveRole,    ///< "active": per cell, whether it is drawn in the active colours
        FractionsRole, ///< "fractions": per processor, its busy fraction over the last interval, -1 if it did not run; empty before the first
        HistoryRole,   ///< "history": per cell, its samples oldest first, at most KyFleetSource::historyLength()
        SamplesRole,   ///< "samples": per cell, what the last change appended to its history; an empty list when it appended none
    };
    Q_ENUM(Role)

    ~KyFleetRowsModel() override;

    /// The rows for the root \a parent, none under any other.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    /// The row's value for \a role; lists are QVariantLists (of doubles,
    /// bools, or lists of doubles).
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    /// The QML names of the roles, as listed in Role.
    QHash<int, QByteArray> roleNames() const override;

    /// The row of the machine labelled \a label, or -1 when it has none.
    int rowOf(const QString &label) const;

Q_SIGNALS:
    /// Rows were inserted or removed.
    void countChanged();

private:
    friend class KyFleetSource;
    explicit KyFleetRowsModel(QObject *parent);

    class Private;
    std::unique_ptr<Private> d;
};

#endif // KYFLEETROWSMODEL_H
