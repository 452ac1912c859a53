// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

#ifndef KYLOG_P_H
#define KYLOG_P_H

#include <QString>

#include <sys/types.h>
#include <unistd.h>

// The first log file's path for an executable path and a temporary
// directory, or an empty string when the executable path yields none
// (empty, no "/", or its only "/" at position 0).
QString kyLogFilePath(const QString &executablePath, const QString &tempDir);

// The copy's path for a first log file's path: its last "1" (the
// generation digit of ".1.log") turned into "2".
QString kyLogCopyPath(const QString &logFilePath);

// How a line goes out; ::write, unless a test puts a writer of its own.
using KyLogWriteFunction = ssize_t (*)(int fd, const void *data, size_t size);

// Appends the size bytes at line to the file open with O_APPEND at fd,
// as one whole line where it can. A write cut short (a full disk, the file
// size limit) would leave a fragment without its newline, and the next
// message would be glued to it: the file is then cut back to where the
// line began, but only if, just before the cut, it still ends with this
// line's fragment. Once anything else was appended after it (another
// process's line) nothing is cut and the fragment stays: their line is
// worth more than a clean file.
void kyAppendWholeLine(int fd, const char *line, size_t size, KyLogWriteFunction writeSome = ::write);

#endif // KYLOG_P_H
