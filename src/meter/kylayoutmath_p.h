// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// How the panel shares its width out and spreads its cells over rows: pure
// arithmetic, no widgets.
#ifndef KYLAYOUTMATH_P_H
#define KYLAYOUTMATH_P_H

#include <climits>
#include <cstdint>

namespace kymeter {

// The width every cell of a row gets: the smaller of the cap and
// (rowWidth - 2 - (cells - 1) x spacing) / cells, the division truncating
// toward zero (the 2 is the two 1-pixel side margins). A share of zero or
// below is given as it is. The spacing is the host's to set, so the
// arithmetic runs in 64 bits and the share is clamped to int: a spacing of
// INT_MAX / 2 must not overflow. Cells of 0 or less give the cap.
inline int cellWidth(std::int64_t rowWidth, int cells, int spacing, int cap)
{
    if (cells <= 0)
        return cap;
    const std::int64_t share =
        (rowWidth - 2 - (std::int64_t(cells) - 1) * std::int64_t(spacing)) / cells;
    const int clamped = share > INT_MAX ? INT_MAX : share < INT_MIN ? INT_MIN : int(share);
    return cap < clamped ? cap : clamped;
}

// The number of rows actually used for cells cells when rows are asked for:
// at least 1, and no more rows than cells.
inline int usedRows(int cells, int rows)
{
    if (rows > cells)
        rows = cells;
    return rows < 1 ? 1 : rows;
}

// How many cells row `row` (from 0) holds when cells cells fill rows rows
// in order: as evenly as can be, the first rows taking one more where the
// cells do not divide evenly (10 in 4 rows: 3, 3, 2, 2).
inline int rowLength(int cells, int rows, int row)
{
    rows = usedRows(cells, rows);
    if (cells <= 0 || row < 0 || row >= rows)
        return 0;
    return cells / rows + (row < cells % rows ? 1 : 0);
}

} // namespace kymeter

#endif // KYLAYOUTMATH_P_H
