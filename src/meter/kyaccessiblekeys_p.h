// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Where the keys take a screen-reader user among a meter's cells, wherever
// the cells are drawn.
#ifndef KYACCESSIBLEKEYS_P_H
#define KYACCESSIBLEKEYS_P_H

#include <Qt>
#include <QtGlobal>

namespace kymeter {

// The cell that the arrow key (Left, Right, Up, Down, Home, End) moves the
// user to from cell `from` (-1: the meter itself) among count cells; -1 for
// a key that does not move them. Inline, so that the QML plugin shares it.
inline int cellAfterKey(int key, int from, int count)
{
    if (count <= 0)
        return -1;
    switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        return from < 0 ? 0 : qMin(from + 1, count - 1);
    case Qt::Key_Left:
    case Qt::Key_Up:
        return from < 0 ? -1 : qMax(from - 1, 0);
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return count - 1;
    default:
        return -1;
    }
}

} // namespace kymeter

#endif // KYACCESSIBLEKEYS_P_H
