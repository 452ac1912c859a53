// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The words screen readers hear from every meter, widget or QML, in one
// translation context. Inline, so that the QML plugin shares them.
#ifndef KYACCESSIBLENAMES_P_H
#define KYACCESSIBLENAMES_P_H

#include <QCoreApplication>
#include <QString>

namespace kymeter {

class KyMeterAccessible
{
    Q_DECLARE_TR_FUNCTIONS(KyMeterAccessible)
};

// "CPU usage"
inline QString meterName()
{
    //: What a screen reader calls the meter: the load of all processors.
    return KyMeterAccessible::tr("CPU usage");
}

// "Fleet CPU usage"
inline QString fleetName()
{
    //: What a screen reader calls the fleet meter: the load of the machines it shows.
    return KyMeterAccessible::tr("Fleet CPU usage");
}

// "CPU 3"
inline QString cellName(int cpu)
{
    //: What a screen reader calls one cell of the meter; %1 is its processor's number.
    return KyMeterAccessible::tr("CPU %1").arg(QString::number(cpu));
}

// "offline", for a QML cell, which has no disabled state to show it.
inline QString offlineText()
{
    //: What a screen reader says of a greyed cell: its processor did not run.
    return KyMeterAccessible::tr("offline");
}

} // namespace kymeter

#endif // KYACCESSIBLENAMES_P_H
