// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The FleetMeter item: the fleet widget's rows in a Qt Quick scene.
// Internal to the QML module: not installed.
#ifndef KYFLEETMETERITEM_P_H
#define KYFLEETMETERITEM_P_H

#include <QAbstractItemModel>
#include <QList>
#include <QQuickPaintedItem>
#include <QStringList>
#include <QUrl>
#include <QVector>
#include <QtQml/qqml.h>

#include "kyquickcells_p.h"

class KyFleetRowsModel;
class KyFleetSource;

// One row per row of its KyFleetSource's rows model, laid out as KyFleetCpuWnd
// lays its rows out: the machine's name (elided, the longest name's width
// but at most a third of the item), its total, and one history cell per
// processor by the panel's width rule, grey while the processor did not
// run, in the panel's colours (those of a dark application palette while
// the application's palette is dark, followed through theme switches, the
// fixed sets otherwise); below them the hidden-machines text and the
// status text. Server text is drawn as plain text. The model is its rows
// property, for a ListView of the host's own.
class KyFleetMeterItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(FleetMeter)
    // What KyFleetSource reads and how; credentials are sent, never shown.
    // A bearer token (or token file) takes precedence over user and password.
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString selector READ selector WRITE setSelector NOTIFY selectorChanged)
    Q_PROPERTY(QString labelName READ labelName WRITE setLabelName NOTIFY labelNameChanged)
    Q_PROPERTY(QString bearerToken READ bearerToken WRITE setBearerToken NOTIFY credentialsChanged)
    Q_PROPERTY(QString bearerTokenFile READ bearerTokenFile WRITE setBearerTokenFile NOTIFY credentialsChanged)
    Q_PROPERTY(QString user READ user WRITE setUser NOTIFY credentialsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY credentialsChanged)
    // The host's refresh interval in ms, or else the scrape interval learned.
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(int maxRows READ maxRows WRITE setMaxRows NOTIFY maxRowsChanged)
    // The cap on a cell's width in pixels, 40 by default, as the widget's.
    Q_PROPERTY(int maxInfoWidth READ maxInfoWidth WRITE setMaxInfoWidth NOTIFY maxInfoWidthChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(bool lastAnswerOk READ lastAnswerOk NOTIFY answered)
    Q_PROPERTY(QString hiddenText READ hiddenText NOTIFY rowsChanged)
    Q_PROPERTY(int machineCount READ machineCount NOTIFY rowsChanged)
    Q_PROPERTY(int hiddenCount READ hiddenCount NOTIFY rowsChanged)
    Q_PROPERTY(QStringList shownMachines READ shownMachines NOTIFY rowsChanged)
    // The rows drawn, as KyFleetRowsModel: label, total, busy, reachable,
    // cells, active, fractions, history, samples.
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)

public:
    explicit KyFleetMeterItem(QQuickItem *parent = nullptr);
    ~KyFleetMeterItem() override;

    QUrl source() const;
    void setSource(const QUrl &url);
    QString selector() const;
    void setSelector(const QString &matchers);
    QString labelName() const;
    void setLabelName(const QString &name);
    QString bearerToken() const;
    void setBearerToken(const QString &token);
    QString bearerTokenFile() const;
    void setBearerTokenFile(const QString &path);
    QString user() const;
    void setUser(const QString &user);
    QString password() const;
    void setPassword(const QString &password);
    int interval() const;
    void setInterval(int ms);
    int maxRows() const;
    void setMaxRows(int rows);
    int maxInfoWidth() const;
    void setMaxInfoWidth(int pixels);
    QString statusText() const;
    bool lastAnswerOk() const;
    QString hiddenText() const;
    int machineCount() const;
    int hiddenCount() const;
    QStringList shownMachines() const;
    QAbstractItemModel *rows() const;

    // Where cell `cell` of the machine's row is drawn, in the item's
    // pixels; empty for a machine not shown or a cell it does not have.
    Q_INVOKABLE QRect cellRect(const QString &machine, int cell) const;
    // Where the machine's row is drawn, the item's whole width; empty for a
    // machine not shown.
    QRect rowRect(const QString &machine) const;
    // What the rows show, for the item's accessible interfaces.
    const KyFleetSource *fleetSource() const { return m_source; }

    void paint(QPainter *painter) override;
    void componentComplete() override;

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

public Q_SLOTS:
    // Asks the source once now.
    void refresh();

Q_SIGNALS:
    void sourceChanged();
    void selectorChanged();
    void labelNameChanged();
    void credentialsChanged();
    void intervalChanged();
    void maxRowsChanged();
    void maxInfoWidthChanged();
    void statusTextChanged();
    void rowsChanged();
    // An answer was taken in (ok) or a request failed.
    void answered(bool ok);

private:
    struct Row {
        QString label;
        QVector<QList<float>> histories;
        QVector<bool> active;
        bool reachable = true;
        QString total;
    };
    struct Layout {
        int nameWidth = 0;
        int totalWidth = 0;
        int stripX = 0;
        int stripWidth = 0;
    };

    void applyCredentials();
    void insertRows(int first, int last);
    void removeRows(int first, int last);
    void changeRows(int first, int last);
    int indexOf(const QString &machine) const;
    Layout layout() const;
    QRect cellRectAt(int index, int cell, const Layout &l) const;
    int rowTop(int index) const;
    void updateImplicitSize();

    KyFleetSource *m_source;
    KyFleetRowsModel *m_model;
    QList<Row> m_rows; // the model's, in its order
    QString m_token, m_tokenFile, m_user, m_password;
    int m_interval = 0;
    int m_maxInfoWidth = 40;
    // Repaints the item when the application's palette changes.
    kyquick::PaletteFollower *m_paletteFollower;
};

#endif // KYFLEETMETERITEM_P_H
