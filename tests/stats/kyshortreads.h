// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Fixture files read the way procfs hands out its record-based files
// (/proc/cpuinfo gives a few processors' records per read, whatever room
// the reader leaves). Linked into a test binary, kyshortreads.cpp replaces
// pread for the whole binary, the library's objects included: while short
// reads are on, a pread of a regular file outside procfs and sysfs returns
// at most one line, the rest waiting for the next call at the next offset.
// KY_SHORT_READS=1 in the environment turns them on from the start, so a
// suite runs a second time, unchanged, with every fixture read short.
#ifndef KYSHORTREADS_H
#define KYSHORTREADS_H

namespace kytest {

void setShortReads(bool on);
bool shortReads();

} // namespace kytest

#endif // KYSHORTREADS_H
