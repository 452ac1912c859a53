// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

#ifndef KYFLEETCPUWND_H
#define KYFLEETCPUWND_H

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>
#include <QWidget>

#include <memory>

#include "kycpuusage_export.h"

/// A CPU meter for many machines, fed by Prometheus: one row per machine
/// with its label, its total as text ("CPU:45.68%") and one history cell
/// (KyCpuInfoWidget) per processor, in the meter panel's colours and width
/// rule. Rows are in label order; the widget names each row's QWidget after
/// its machine.
///
/// The source is either a Prometheus server (or another engine of its HTTP
/// API) or one node_exporter's /metrics page for a single machine. A busy
/// fraction is everything but idle and iowait over the sum of all modes of
/// node_cpu_seconds_total. A server computes it: with rate() over four
/// scrape intervals, at least a minute, per processor; it also chooses the
/// rows, with topk() of the machines' means, once the fleet has more
/// machines than rows, and count() says how many are hidden; only the shown
/// machines' processors are sent; a fleet whose targets API counts more
/// targets than rows starts so. The meter learns the scrape interval from
/// the server's /api/v1/targets (15 s when it will not tell), again every
/// ten minutes, and asks once per scrape: the largest interval of the jobs
/// whose targets expose node_cpu_seconds_total (by /api/v1/label/job/values;
/// of every target where the server will not say), kept within 1 s and 1 h.
/// Where the server records each machine's busy fraction (the rules file
/// shipped with the library, or the node_exporter mixin's
/// instance:node_cpu_utilisation, whose busy differs as the status text
/// says), the rows and the count come from those series, one per machine,
/// instead of every processor's counters; whether it does is asked before
/// the first such query and again with the targets. Rows new to the view get
/// their cells' history at once, from
/// one query_range. From an exporter the meter takes the counters'
/// differences itself; counters that step back count 0. A machine's total is
/// the mean over its processors that ran in the interval; processors that
/// did not (their counters did not move), and machines that cannot be
/// reached, are drawn in the inactive colours. A server with no data yet
/// ("no data yet") is no failure.
///
/// The GUI thread is never blocked: requests go through
/// QNetworkAccessManager with a transfer timeout of four fifths of the
/// interval (four intervals for the queries of a fleet whose server chooses
/// the rows, see refresh()), and Qt reads at most 1 MiB ahead of the widget, which stops
/// taking a body, however it is sent, once it passes maxBodySize(). The
/// widget asks for gzip itself, so answers are inflated (never beyond
/// maxBodySize()) and parsed on QThreadPool::globalInstance(); only taking
/// the result in and the rows run on the GUI thread. An answer still
/// outstanding (in transfer or in the parser) at the next refresh is
/// abandoned, unless refresh() waits for it: its body is let go at once and its parse skipped, even while
/// it waits for a pool thread. At most one request is outstanding. A
/// failed answer greys every row and says why in statusText(); good
/// answers bring the rows back. https certificate errors are never ignored.
///
/// Bounds on what a server can make it hold: 2000 machines (those missing
/// from answers longest go first), and per answer at most 1024 processors
/// a machine and 131072 in all; series beyond them are skipped. A machine's
/// cells are the processors its answer names, in number order, so a row
/// has at most 1024 cells. Text from a server is shown as plain text.
///
/// Create, use and destroy it on the GUI thread. Like any widget it belongs
/// to its Qt parent; it owns its rows, cells and labels, and reads through a
/// KyFleetSource of its own, which owns the timer and network access.
class KYCPUUSAGE_EXPORT KyFleetCpuWnd : public QWidget
{
    Q_OBJECT
    // For forms (Qt Designer, QUiLoader, uic), the properties are the
    // getters and setters of their names below, in the order forms set them:
    // source comes last, so the meter starts asking with the form's other
    // settings in place.
    /// The label matchers that narrow the fleet, as setSelector() takes them.
    Q_PROPERTY(QString selector READ selector WRITE setSelector)
    /// The label that names a machine, as setLabelName() takes it.
    Q_PROPERTY(QString labelName READ labelName WRITE setLabelName)
    /// The refresh interval in milliseconds, as setInterval() takes it.
    /// Designer shows 15000 until it is set; a form that leaves it unset
    /// keeps the server's scrape interval.
    Q_PROPERTY(int interval READ interval WRITE setInterval)
    /// The most rows shown, as setMaxRows() takes it.
    Q_PROPERTY(int maxRows READ maxRows WRITE setMaxRows)
    /// The server or exporter to read, as setSource() takes it.
    Q_PROPERTY(QUrl source READ source WRITE setSource)

public:
    /// An empty meter that asks nothing until setSource() is called.
    explicit KyFleetCpuWnd(QWidget *parent = nullptr);
    /// Abandons any request still outstanding; no signal follows.
    ~KyFleetCpuWnd() override;

    /// Where to read from, and starts refreshing at once. A URL whose path
    /// ends in "/metrics" is one node_exporter (its row is labelled with the
    /// URL's host and port); any other http or https URL is a Prometheus
    /// server's base URL, under which "/api/v1/" is asked (a URL already
    /// ending in "/api/v1/query" is taken for that). User
    /// information in the URL is dropped, never sent and never shown: give
    /// credentials with setBearerToken() or setBasicAuth(). A new source
    /// starts a new fleet: every row goes.
    void setSource(const QUrl &url);
    /// The source as given, without user information.
    QUrl source() const;

    /// Sends "Authorization: Bearer <token>" with every request from now on,
    /// replacing any credentials set before. Never logged or shown. One
    /// trailing newline (LF or CR LF, as a file read whole ends) is dropped;
    /// an empty token, or one that still holds a CR, LF or other control
    /// character, is refused: nothing is asked, and the status says why, until
    /// credentials are set again or cleared.
    void setBearerToken(const QString &token);
    /// Sends HTTP basic authentication with every request from now on,
    /// replacing any credentials set before. Never logged or shown. Each
    /// part loses one trailing newline, and control characters are refused
    /// as in setBearerToken().
    void setBasicAuth(const QString &user, const QString &password);
    /// Sends no Authorization header any more, and lifts a refusal.
    void clearCredentials();

    /// Label matchers that narrow a server's fleet, as between a selector's
    /// braces: job="node",env=~"prod|stage". Checked before anything is
    /// sent: a malformed one (braces, operators, unquoted values, anything
    /// but name, =, !=, =~ or !~ and a string literal) is refused with a
    /// status text, and the server is not asked until a good one or an
    /// empty one (the default: every machine) is set. Starts a new fleet.
    void setSelector(const QString &matchers);
    /// The label matchers as given.
    QString selector() const;

    /// The label whose value names a machine and labels its row; "instance"
    /// by default (nodename or hostname where a fleet is relabelled so).
    /// A text that is no label name, and "cpu" and "mode", which name no
    /// machine, are refused as a bad selector is. Series
    /// without the label are left out. Starts a new fleet.
    void setLabelName(const QString &name);
    /// The label that names a machine.
    QString labelName() const;

    /// Milliseconds between refreshes, 100 or more (smaller values are
    /// raised). Until a host sets it, a server is asked once per scrape
    /// interval and an exporter once a second. Each request's transfer
    /// timeout is four fifths of it, or four times it while the server
    /// chooses the rows (see refresh()).
    void setInterval(int ms);
    /// Milliseconds between refreshes: the host's, or else the scrape
    /// interval the server gave (15000 until it is known).
    int interval() const;

    /// Most rows laid out, 1 or more (smaller values are raised); 16 by
    /// default. With more machines than that, the busiest are shown, in
    /// label order, and hiddenCount() says how many are not.
    void setMaxRows(int rows);
    /// Most rows laid out.
    int maxRows() const;

    /// Upper limit of a cell's width in pixels, as the meter panel's
    /// maxInfoWidth; 40 by default. Applied to every row at once.
    void setMaxInfoWidth(int pixels);
    /// Upper limit of a cell's width in pixels.
    int maxInfoWidth() const;

    /// With true, every row's cells take their colours from the palette, as
    /// KyCpuInfoWidget::setColorsFromPalette() describes; rows made later
    /// too. Until the host calls it, the cells follow a dark palette and
    /// keep the fixed green and grey colour sets on a light one, as the
    /// panel's do.
    void setColorsFromPalette(bool on);
    /// Whether the cells' colours follow the palette.
    bool colorsFromPalette() const;

    /// Largest response body in bytes that is read, 1 or more, counted on
    /// the decompressed bytes; 256 MiB by default, far above what the
    /// fleet's queries bring (a few megabytes for every processor of 1000
    /// machines of 64). A longer answer is aborted and counts as failed.
    void setMaxBodySize(qint64 bytes);
    /// Largest response body in bytes that is read.
    qint64 maxBodySize() const;

    /// Milliseconds a machine that is missing from good answers keeps its
    /// row, drawn as unreachable, before the row goes; 30000 by default,
    /// 0 or more. Failed answers remove no row.
    void setVanishDelay(int ms);
    /// Milliseconds a missing machine keeps its row.
    int vanishDelay() const;

    /// What the last answer brought, or why it failed, naming the source
    /// without user information: "http://prom:9090: 12 machines, scraped
    /// every 15 s", "http://prom:9090: connection refused". Empty before
    /// setSource(), which names the new source at once ("http://prom:9090:
    /// waiting for the first answer"). Shown elided to the widget's width.
    QString statusText() const;
    /// Whether the last answer was good; false before the first.
    bool lastAnswerOk() const;

    /// Machines in the fleet, shown or not.
    int machineCount() const;
    /// Machines known but not laid out because of maxRows().
    int hiddenCount() const;
    /// Labels of the machines laid out, top to bottom.
    QStringList shownMachines() const;
    /// The busy fractions (0 to 1) of the machine's processors over its last
    /// interval, in processor order; -1 for a processor that did not run.
    /// Empty for an unknown machine or before its first interval.
    QVector<float> machineFractions(const QString &label) const;
    /// The machine's total in percent over its last interval (0 to 100),
    /// or -1 for an unknown machine or before its first interval.
    float machineTotal(const QString &label) const;

Q_SIGNALS:
    /// The status text changed; carries the new statusText().
    void statusChanged(const QString &status);
    /// An answer was taken in (ok true) or a request failed or was
    /// abandoned (ok false); the rows show the result already.
    void answered(bool ok);

public Q_SLOTS:
    /// Asks the source once now, abandoning an answer still outstanding.
    /// The timer calls it every interval(); a host may call it as well.
    /// While the server chooses the rows, a query on its way is waited for
    /// instead, up to its timeout of four intervals, and this refresh is
    /// left out: the top query reads every processor of the fleet, may
    /// outlast an interval on a large one, and has nothing smaller to give
    /// way to.
    void refresh();

private:
    class Private;
    std::unique_ptr<Private> d;
};

#endif // KYFLEETCPUWND_H
