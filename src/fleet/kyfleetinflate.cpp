// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Content-Encoding for the fleet meter's answers; see kyfleetinflate_p.h.
#include "kyfleetinflate_p.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace kyfleet {

Encoding encodingOf(const QByteArray &header)
{
    const QByteArray name = header.trimmed().toLower();
    if (name.isEmpty() || name == "identity")
        return Encoding::Identity;
    if (name == "gzip" || name == "x-gzip")
        return Encoding::Gzip;
    if (name == "deflate")
        return Encoding::Deflate;
    return Encoding::Unknown;
}

namespace {

// One pass with the window bits given; Broken with nothing decoded when the
// stream's first bytes do not fit them.
InflateResult run(const QByteArray &in, int windowBits, bool members, qint64 cap, QByteArray &out)
{
    // What one QByteArray can hold, on Qt 5 as on Qt 6.
    cap = std::min<qint64>(cap, std::numeric_limits<int>::max() - 64);
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return InflateResult::Broken;
    out.clear();
    // A guess that spares most regrowing; the cap bounds it.
    qint64 capacity = std::min<qint64>(cap, std::max<qint64>(qint64(in.size()) * 4, 1 << 16));
    out.resize(int(capacity));
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    z.avail_in = uInt(in.size());
    qint64 used = 0;
    InflateResult result = InflateResult::Broken;
    for (;;) {
        if (used == capacity) {
            if (capacity == cap) {
                // Full at the cap: one more byte, if there is one, is too many.
                char probe;
                z.next_out = reinterpret_cast<Bytef *>(&probe);
                z.avail_out = 1;
                const int rc = inflate(&z, Z_NO_FLUSH);
                if (z.avail_out == 0) {
                    result = InflateResult::TooLarge;
                    break;
                }
                if (rc == Z_STREAM_END && !(members && z.avail_in > 0)) {
                    result = InflateResult::Ok;
                    break;
                }
                if (rc != Z_STREAM_END && rc != Z_OK) {
                    break;
                }
                if (rc == Z_STREAM_END && inflateReset(&z) != Z_OK)
                    break;
                continue;
            }
            capacity = std::min<qint64>(cap, capacity * 2);
            out.resize(int(capacity));
        }
        z.next_out = reinterpret_cast<Bytef *>(out.data() + used);
        z.avail_out = uInt(capacity - used);
        const int rc = inflate(&z, Z_NO_FLUSH);
        used = capacity - qint64(z.avail_out);
        if (rc == Z_STREAM_END) {
            if (members && z.avail_in > 0) {
                if (inflateReset(&z) != Z_OK)
                    break;
                continue;
            }
            result = InflateResult::Ok;
            break;
        }
        if (rc != Z_OK && !(rc == Z_BUF_ERROR && z.avail_out == 0))
            break; // broken, or cut short (no input left before the end)
    }
    inflateEnd(&z);
    out.resize(result == InflateResult::Ok ? int(used) : 0);
    return result;
}

} // namespace

InflateResult inflateBody(const QByteArray &in, Encoding encoding, qint64 cap, QByteArray &out)
{
    switch (encoding) {
    case Encoding::Identity:
        if (in.size() > cap)
            return InflateResult::TooLarge;
        out = in;
        return InflateResult::Ok;
    case Encoding::Gzip:
        return run(in, 16 + MAX_WBITS, true, cap, out);
    case Encoding::Deflate: {
        const InflateResult r = run(in, MAX_WBITS, false, cap, out);
        return r == InflateResult::Broken ? run(in, -MAX_WBITS, false, cap, out) : r;
    }
    case Encoding::Unknown:
        break;
    }
    return InflateResult::Broken;
}

} // namespace kyfleet
