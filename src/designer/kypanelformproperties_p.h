// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The panel settings a form holds beyond the panel's one meta-object
// property: their names, the value a form keeps for each, and how each
// reaches the panel, from Designer's property sheet or from a form loader.
#ifndef KYPANELFORMPROPERTIES_P_H
#define KYPANELFORMPROPERTIES_P_H

#include <QString>
#include <QVariant>

class KyCpuInfoWnd;

namespace kydesigner {

// rowCount (int: setRowCount/rowCount) and colorsFromPalette (bool:
// setColorsFromPalette/colorsFromPalette), in this order. Forms store them
// as ordinary properties, so uic compiles them into calls of the setters
// of those names, which the panel has as plain members.
constexpr int kPanelFormPropertyCount = 2;

// The property's name, for i from 0 to kPanelFormPropertyCount - 1.
QString panelFormPropertyName(int i);
// The index of the property called name, or -1.
int panelFormPropertyIndex(const QString &name);

// The value a form keeps for value: of the property's type, and a row count
// of at least 1. A row count above the panel's cells is kept: the form may
// be built on a machine with more processors than the one it was drawn on,
// and the panel takes no more rows than it has cells.
QVariant panelFormValue(int i, const QVariant &value);
// Hands value (as panelFormValue() keeps it) to the panel's setter.
void applyPanelFormProperty(KyCpuInfoWnd *panel, int i, const QVariant &value);
// What the panel's getter gives now.
QVariant readPanelFormProperty(const KyCpuInfoWnd *panel, int i);

// Form loaders without Designer's property sheet (QUiLoader, Designer's
// preview) set a property the meta-object lacks as a dynamic property;
// this makes the panel pass such a write of either name on to the setter.
// The filter is a child of the panel.
void applyDynamicPanelFormProperties(KyCpuInfoWnd *panel);

} // namespace kydesigner

#endif // KYPANELFORMPROPERTIES_P_H
