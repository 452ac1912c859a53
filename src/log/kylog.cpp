// Placeholder: the log writer is being written.
#include "kylog.h"
#include "kylog_p.h"
QString kyLogFilePath(const QString &, const QString &) { return QString(); }
int WriteLog(QString, ...) { return 1; }
void GetModuleName(QString &path) { path.clear(); }
