// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The library's model under its QML name. It lives in the library (it
// needs no Qt Quick), so the module names it here.
#ifndef KYQMLTYPES_P_H
#define KYQMLTYPES_P_H

#include <QtQml/qqml.h>

#include "kycpuusagemodel.h"

struct KyCpuUsageModelForeign
{
    Q_GADGET
    QML_FOREIGN(KyCpuUsageModel)
    QML_NAMED_ELEMENT(CpuUsageModel)
};

#endif // KYQMLTYPES_P_H
