// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Undoing an answer's Content-Encoding with zlib, on the thread that parses
// it, never beyond the body cap. Internal: not installed.
#ifndef KYFLEETINFLATE_P_H
#define KYFLEETINFLATE_P_H

#include <QByteArray>

namespace kyfleet {

enum class Encoding { Identity, Gzip, Deflate, Unknown };

// The encoding a Content-Encoding header names (case and blanks aside):
// none or "identity", "gzip" or "x-gzip", "deflate"; anything else, or a
// list of several, is Unknown.
Encoding encodingOf(const QByteArray &header);

enum class InflateResult { Ok, TooLarge, Broken };

// Decodes in into out, which ends up at most cap bytes; TooLarge as soon as
// the decoded body would pass cap. gzip may hold several members one after
// another; "deflate" is the zlib format, or raw deflate as some servers
// send it. Identity copies.
InflateResult inflateBody(const QByteArray &in, Encoding encoding, qint64 cap, QByteArray &out);

} // namespace kyfleet

#endif // KYFLEETINFLATE_P_H
