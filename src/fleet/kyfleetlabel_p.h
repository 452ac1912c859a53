// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// How much of a server's text a fleet view keeps, wherever it is shown.
#ifndef KYFLEETLABEL_P_H
#define KYFLEETLABEL_P_H

#include <QString>

#include "kyfleetjson_p.h"

namespace kyfleet {

// The first maxChars characters of text, never half a character. Inline, so
// that the QML plugin shares it.
inline QString boundedText(const QString &text, int maxChars)
{
    int n = int(qMin<qsizetype>(text.size(), qsizetype(maxChars)));
    if (n < text.size() && n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

// A machine's label as its row shows it: as long as any server text.
inline QString shownLabel(const QString &label)
{
    return boundedText(label, int(kMaxServerTextChars));
}

} // namespace kyfleet

#endif // KYFLEETLABEL_P_H
