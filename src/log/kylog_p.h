#ifndef KYLOG_P_H
#define KYLOG_P_H

#include <QString>

// The first log file's path for an executable path and a temporary
// directory, or an empty string when the executable path yields none
// (empty, no "/", or its only "/" at position 0).
QString kyLogFilePath(const QString &executablePath, const QString &tempDir);

#endif // KYLOG_P_H
