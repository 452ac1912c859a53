// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

/// \file
/// The fleet meter's data without its widgets: what KyFleetCpuWnd and the
/// QML FleetMeter both draw.
#ifndef KYFLEETSOURCE_H
#define KYFLEETSOURCE_H

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

#include <memory>

#include "kycpuusage_export.h"

class KyFleetRowsModel;

/// Reads a fleet's busy fractions from Prometheus (or another engine of its
/// HTTP API) or from one node_exporter, and decides which machines a view
/// shows as rows: everything KyFleetCpuWnd does apart from drawing, which
/// its class documentation describes (queries, the scrape interval, bounds,
/// abandoned answers, failures, the body cap, TLS). A view draws one row
/// per row of rows() (the shownMachines()), with its cells, and appends to
/// each cell's history the row's samples at each change, by the cell's own
/// width rule (KyAppendCpuSample()); rowsChanged() and cellsFed() tell the
/// same by label.
///
/// A server's fleet starts in top mode, where the server chooses the rows
/// and only the shown machines' processors are asked for, when its targets
/// API counts more of the fleet's targets (those the selector passes) than
/// maxRows(): such a fleet is never asked for all its processors at once.
/// Without that count, the first answer for the whole fleet decides. A top
/// answer that counts no more machines than the rows goes back to one
/// query for the whole fleet. In top mode the server is first asked (one
/// query, again whenever the targets are learned again) which recorded
/// per-machine busy fractions the fleet has; the rows and the fleet's size
/// then come from the best of them (kycpuusage.rules.yml's record for the
/// meter's window, then the node_exporter mixin's), and statusText() names
/// it. Two top queries in a row out of time, or refused as over the
/// server's limits (HTTP 422), with none recorded make the status say what
/// would help; a query for the whole fleet refused so starts top mode, as
/// one out of time does.
///
/// Create, use and destroy it on the GUI thread. It owns its timer, its
/// network access and every request; destroying it abandons any answer
/// still outstanding, with no signal.
class KYCPUUSAGE_EXPORT KyFleetSource : public QObject
{
    Q_OBJECT

public:
    /// A source that asks nothing until setSource() is called.
    explicit KyFleetSource(QObject *parent = nullptr);
    /// Abandons any request still outstanding; no signal follows.
    ~KyFleetSource() override;

    /// As KyFleetCpuWnd::setSource(): where to read from; starts a new
    /// fleet and asks at once.
    void setSource(const QUrl &url);
    /// The source as given, without user information.
    QUrl source() const;

    /// As KyFleetCpuWnd::setBearerToken().
    void setBearerToken(const QString &token);
    /// Reads the bearer token from the file at \a path, whole (one trailing
    /// newline dropped, at most 64 KiB), now and again whenever the path
    /// names another file or the file changed (its inode, size,
    /// modification or change time), so a rotated token, one renamed into
    /// place with its old time included, is taken up at the next refresh.
    /// Only a regular file is read, and never waited for. A file that cannot
    /// be read (missing, a FIFO, a device, too large) refuses every request,
    /// with a status text, as an empty token or one with a control character
    /// does. An empty path clears the credentials.
    void setBearerTokenFile(const QString &path);
    /// As KyFleetCpuWnd::setBasicAuth().
    void setBasicAuth(const QString &user, const QString &password);
    /// Sends no Authorization header any more, and lifts a refusal.
    void clearCredentials();

    /// As KyFleetCpuWnd::setSelector().
    void setSelector(const QString &matchers);
    /// The label matchers as given.
    QString selector() const;

    /// As KyFleetCpuWnd::setLabelName().
    void setLabelName(const QString &name);
    /// The label that names a machine.
    QString labelName() const;

    /// As KyFleetCpuWnd::setInterval().
    void setInterval(int ms);
    /// Milliseconds between refreshes: the host's, or else the scrape
    /// interval the server gave for the targets that expose the processor
    /// counters, kept within 1000 to 3600000 (15000 until it is known).
    int interval() const;

    /// Milliseconds after which a server's /api/v1/targets is asked again,
    /// at the next refresh, for the scrape interval and the fleet's size;
    /// 600000 (ten minutes) by default, 1 or more. A new source asks at
    /// once. A host's setInterval() keeps its value throughout.
    void setRelearnInterval(int ms);
    /// Milliseconds between askings of the targets API.
    int relearnInterval() const;

    /// Most rows shown, 1 or more (smaller values are raised); 16 by
    /// default.
    void setMaxRows(int rows);
    /// Most rows shown.
    int maxRows() const;

    /// How many samples a cell new to the view gets from the server's
    /// history: one per column of the widest cell plus the one hidden at its
    /// right edge, so 41 by default; kept within 2 to 1001.
    void setHistoryLength(int samples);
    /// How many samples a new cell's history holds.
    int historyLength() const;

    /// As KyFleetCpuWnd::setMaxBodySize().
    void setMaxBodySize(qint64 bytes);
    /// Largest response body in bytes that is read.
    qint64 maxBodySize() const;

    /// As KyFleetCpuWnd::setVanishDelay().
    void setVanishDelay(int ms);
    /// Milliseconds a missing machine keeps its row.
    int vanishDelay() const;

    /// As KyFleetCpuWnd::statusText().
    QString statusText() const;
    /// Whether the last answer was good; false before the first.
    bool lastAnswerOk() const;

    /// Machines in the fleet, shown or not.
    int machineCount() const;
    /// Machines known but not shown because of maxRows().
    int hiddenCount() const;
    /// "12 more machines are hidden; the busiest are shown", or empty when
    /// none is.
    QString hiddenText() const;
    /// Labels of the machines shown, in label order.
    QStringList shownMachines() const;

    /// As KyFleetCpuWnd::machineFractions().
    QVector<float> machineFractions(const QString &label) const;
    /// As KyFleetCpuWnd::machineTotal().
    float machineTotal(const QString &label) const;

    /// How many cells the shown machine's row has: one per processor its
    /// answers name; 0 for a machine not shown.
    int cellCount(const QString &label) const;
    /// Whether the shown machine was in the last good answer; its name and
    /// total are drawn disabled while it is not.
    bool isReachable(const QString &label) const;
    /// Whether cell \a cell of the shown machine is drawn in the active
    /// colours.
    bool isCellActive(const QString &label, int cell) const;
    /// The shown machine's total as its row writes it: "CPU:45.68%", or
    /// "CPU:   --" before its first interval.
    QString totalText(const QString &label) const;

    /// The rows shown, as an item model: what the functions above tell of
    /// each, and each cell's history. Owned by the source; the same model
    /// for the source's whole life. It changes before rowsChanged() and
    /// cellsFed() are emitted.
    KyFleetRowsModel *rows() const;

Q_SIGNALS:
    /// The status text changed; carries the new statusText().
    void statusChanged(const QString &status);
    /// An answer was taken in (ok true) or a request failed or was
    /// abandoned (ok false); rowsChanged() and cellsFed() came first.
    void answered(bool ok);
    /// The rows shown, their cells, colours or totals, or the hidden count
    /// changed: a view lays its rows out again from shownMachines().
    void rowsChanged();
    /// New samples for the shown machine's cells, after rowsChanged():
    /// \a samples[i] is appended to cell i's history, oldest first (one
    /// sample a cell for an answer, a whole past for a row new to the view);
    /// a cell without samples keeps its history.
    void cellsFed(const QString &label, const QVector<QVector<float>> &samples);

public Q_SLOTS:
    /// Asks the source once now, abandoning an answer still outstanding
    /// (a history on its way is waited for, and so is a query while the
    /// server chooses the rows, as KyFleetCpuWnd::refresh() says). The
    /// timer calls it every interval(); a host may call it as well.
    void refresh();

private:
    class Private;
    std::unique_ptr<Private> d;
};

#endif // KYFLEETSOURCE_H
