// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

#include "kydesignerplugin_p.h"

#include <QIcon>

#include "kycpuinfownd.h"
#include "kycpuinfowidget.h"
#include "kyfleetcpuwnd.h"
#include "kypanelformproperties_p.h"
#include "kypanelsheet_p.h"

namespace {

// The group in Designer's widget box: the library's name, the same for the
// Qt 5 and Qt 6 builds.
const char kGroup[] = "libkycpuusage";

QWidget *createPanel(QWidget *parent)
{
    // The panel is built without a parent, as a host builds it; the form
    // then adopts it.
    auto *panel = new KyCpuInfoWnd;
    panel->setParent(parent);
    kydesigner::applyDynamicPanelFormProperties(panel);
    return panel;
}

QWidget *createCell(QWidget *parent)
{
    return new KyCpuInfoWidget(parent);
}

QWidget *createFleet(QWidget *parent)
{
    // Without a source it asks nothing, so a form being drawn stays quiet
    // until the user gives one.
    return new KyFleetCpuWnd(parent);
}

} // namespace

KyWidgetDesignerEntry::KyWidgetDesignerEntry(const QString &className, const QString &objectName,
                                             const QString &includeFile, const QString &toolTip,
                                             const QString &iconFile, Factory create, SetUp setUp,
                                             QObject *parent)
    : QObject(parent)
    , m_className(className)
    , m_objectName(objectName)
    , m_includeFile(includeFile)
    , m_toolTip(toolTip)
    , m_iconFile(iconFile)
    , m_create(create)
    , m_setUp(setUp)
{
}

QString KyWidgetDesignerEntry::name() const { return m_className; }
QString KyWidgetDesignerEntry::group() const { return QString::fromLatin1(kGroup); }
QString KyWidgetDesignerEntry::toolTip() const { return m_toolTip; }
QString KyWidgetDesignerEntry::whatsThis() const { return m_toolTip; }
QString KyWidgetDesignerEntry::includeFile() const { return m_includeFile; }
QIcon KyWidgetDesignerEntry::icon() const { return QIcon(m_iconFile); }
bool KyWidgetDesignerEntry::isContainer() const { return false; }

QWidget *KyWidgetDesignerEntry::createWidget(QWidget *parent)
{
    return m_create(parent);
}

bool KyWidgetDesignerEntry::isInitialized() const
{
    return m_initialized;
}

void KyWidgetDesignerEntry::initialize(QDesignerFormEditorInterface *core)
{
    if (m_initialized)
        return;
    if (m_setUp)
        m_setUp(core);
    m_initialized = true;
}

QString KyWidgetDesignerEntry::domXml() const
{
    // No properties here: Designer lists every designable one (the panel's
    // maxInfoWidth among them) from the widget's meta-object, the panel's
    // row count and palette colours from its property sheet, and leaves
    // them at the widget's own defaults until the user edits them.
    return QStringLiteral("<ui language=\"c++\">\n"
                          " <widget class=\"%1\" name=\"%2\"/>\n"
                          "</ui>\n")
        .arg(m_className, m_objectName);
}

KyCpuUsageDesignerPlugin::KyCpuUsageDesignerPlugin(QObject *parent)
    : QObject(parent)
{
    m_widgets.append(new KyWidgetDesignerEntry(
        QStringLiteral("KyCpuInfoWnd"), QStringLiteral("cpuInfoWnd"), QStringLiteral("kycpuinfownd.h"),
        QStringLiteral("CPU meter: one graph per processor, refreshed every second"),
        QStringLiteral(":/kycpuusage/designer/kycpuinfownd.png"), createPanel,
        KyPanelSheetFactory::registerWith, this));
    m_widgets.append(new KyWidgetDesignerEntry(
        QStringLiteral("KyCpuInfoWidget"), QStringLiteral("cpuInfoWidget"), QStringLiteral("kycpuinfowidget.h"),
        QStringLiteral("One processor's load history as a bar graph"),
        QStringLiteral(":/kycpuusage/designer/kycpuinfowidget.png"), createCell, nullptr,
        this));
    m_widgets.append(new KyWidgetDesignerEntry(
        QStringLiteral("KyFleetCpuWnd"), QStringLiteral("fleetCpuWnd"), QStringLiteral("kyfleetcpuwnd.h"),
        QStringLiteral("CPU meter for many machines, read from Prometheus or a node_exporter"),
        QStringLiteral(":/kycpuusage/designer/kyfleetcpuwnd.png"), createFleet, nullptr,
        this));
}

QList<QDesignerCustomWidgetInterface *> KyCpuUsageDesignerPlugin::customWidgets() const
{
    return m_widgets;
}
