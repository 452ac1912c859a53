// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The Qt 5 module's plugin: registers the types Qt 6 registers from their
// declarations.
#include <QQmlExtensionPlugin>
#include <QtQml/qqml.h>

#include "kycpumeteritem_p.h"
#include "kycpuusagemodel.h"
#include "kyfleetmeteritem_p.h"

class KyCpuUsageQmlPlugin : public QQmlExtensionPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QQmlExtensionInterface_iid)

public:
    void registerTypes(const char *uri) override
    {
        qmlRegisterType<KyCpuMeterItem>(uri, 1, 0, "CpuMeter");
        qmlRegisterType<KyCpuUsageModel>(uri, 1, 0, "CpuUsageModel");
        qmlRegisterType<KyFleetMeterItem>(uri, 1, 0, "FleetMeter");
    }
};

#include "kyqmlplugin.moc"
