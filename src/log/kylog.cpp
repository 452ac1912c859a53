// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The log writer: one whole line per call, appended to the application's
// file in the temporary directory, and the full copy kept from 8 KiB on.
#include "kylog.h"
#include "kylog_p.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int kMessageBufferSize = 1024;
const qint64 kCopyThreshold = 8192;

// The log lives in a directory anyone may write to, under a name anyone can
// guess. Only a plain file of ours with no other name is trusted: a link
// planted there would make us append to, or copy out of, someone else's file.
bool isOurPlainFile(const struct stat &st)
{
    return S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
}

// Lines read the same in every language: while it lives, this thread
// formats under the C locale ("1.50", no digit grouping), whatever the
// process's locale (which QApplication takes from the environment) says.
// Other threads see no change. glibc hands out its one C locale object
// for this, so nothing is allocated (a locale mixing C numbers with the
// thread's own character set would be, and glibc leaks part of one made
// while LOCPATH is set).
class CLocaleOnThisThread
{
public:
    CLocaleOnThisThread()
        : m_locale(::newlocale(LC_ALL_MASK, "C", locale_t(0)))
    {
        if (m_locale)
            m_previous = ::uselocale(m_locale);
    }
    ~CLocaleOnThisThread()
    {
        if (!m_locale)
            return;
        ::uselocale(m_previous);
        ::freelocale(m_locale);
    }
    CLocaleOnThisThread(const CLocaleOnThisThread &) = delete;
    CLocaleOnThisThread &operator=(const CLocaleOnThisThread &) = delete;

private:
    const locale_t m_locale;
    locale_t m_previous = locale_t(0);
};

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Copies the bytes of the open file src into a fresh file of ours and puts
// that in place at copyPath. rename() swaps the directory entry itself, so
// whatever stood there (a symlink or another name of some file) is replaced
// and its target left alone. The fresh file is made in the same directory,
// for rename(), under a short name of its own: the copy's name with a
// suffix would pass the 255 bytes a name may hold for executables of 243
// bytes and more, whose log names still fit.
void refreshCopy(int src, const QString &copyPath)
{
    const QByteArray target = QFile::encodeName(copyPath);
    QByteArray tempName = target.left(target.lastIndexOf('/') + 1) + ".kylog.XXXXXX";
    const int dst = ::mkostemp(tempName.data(), O_CLOEXEC);
    if (dst < 0)
        return;

    bool ok = true;
    char chunk[16384];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(src, chunk, sizeof chunk, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!writeAll(dst, chunk, size_t(n))) {
            ok = false;
            break;
        }
        offset += n;
    }
    if (::close(dst) != 0)
        ok = false;
    if (!ok || ::rename(tempName.constData(), target.constData()) != 0)
        ::unlink(tempName.constData());
}

} // namespace

void kyAppendWholeLine(int fd, const char *line, size_t size, KyLogWriteFunction writeSome)
{
    size_t written = 0;
    off_t lineStart = -1;
    while (written < size) {
        const ssize_t n = writeSome(fd, line + written, size - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (n == 0)
            break;
        if (written == 0) {
            // With O_APPEND the first write lands at the end of the file as
            // it was then; the offset after it tells where that was.
            const off_t end = ::lseek(fd, 0, SEEK_CUR);
            lineStart = end < 0 ? -1 : end - off_t(n);
        }
        written += size_t(n);
    }
    if (written == 0 || written == size || lineStart < 0)
        return;
    // Cut only while the file still ends with our fragment: a size past it
    // means someone appended since, and cutting would take their line.
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size == lineStart + off_t(written))
        (void)::ftruncate(fd, lineStart);
}

QString kyLogFilePath(const QString &executablePath, const QString &tempDir)
{
    const int slash = executablePath.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return QString();
    return tempDir + executablePath.mid(slash) + QLatin1String(".1.log");
}

QString kyLogCopyPath(const QString &logFilePath)
{
    QString copyPath = logFilePath;
    const int digit = copyPath.lastIndexOf(QLatin1Char('1'));
    if (digit >= 0)
        copyPath[digit] = QLatin1Char('2');
    return copyPath;
}

void GetModuleName(QString &path)
{
    // applicationFilePath() complains on the console without an
    // application object; no object simply means no name.
    if (QCoreApplication::instance())
        path = QCoreApplication::applicationFilePath();
    else
        path.clear();
}

int WriteLog(QString format, ...)
{
    char buffer[kMessageBufferSize];
    std::memset(buffer, 0, sizeof buffer);

    const QByteArray format8Bit = format.toLocal8Bit();
    va_list args;
    va_start(args, format);
    {
        const CLocaleOnThisThread cLocale;
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
        qvsnprintf(buffer, sizeof buffer, format8Bit.constData(), args);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    }
    va_end(args);

    QString executablePath;
    GetModuleName(executablePath);
    const QString logPath = kyLogFilePath(executablePath, QDir::tempPath());
    if (logPath.isEmpty())
        return 1;
    const QByteArray logPath8Bit = QFile::encodeName(logPath);

    // O_NOFOLLOW refuses a symlink at the name, O_NONBLOCK keeps a planted
    // FIFO from hanging us until fstat turns it away.
    const int fd = ::open(logPath8Bit.constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return 1;
    struct stat logStat;
    if (::fstat(fd, &logStat) != 0 || !isOurPlainFile(logStat)) {
        ::close(fd);
        return 1;
    }

    // The message goes out as the very bytes it was formatted into; a round
    // trip through QString and a text codec could alter them (a character
    // cut in two at the limit, or a codec other than the one that made them).
    QByteArray line(buffer, int(std::strlen(buffer)));
    line += '\n';
    kyAppendWholeLine(fd, line.constData(), size_t(line.size()));
    struct stat after;
    const qint64 size = ::fstat(fd, &after) == 0 ? qint64(after.st_size) : 0;
    ::close(fd);

    if (size >= kCopyThreshold) {
        // Our descriptor is write-only, so the copy reads through a second
        // one, and only if it reaches the very file just verified.
        const int src = ::open(logPath8Bit.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (src >= 0) {
            struct stat srcStat;
            if (::fstat(src, &srcStat) == 0 && isOurPlainFile(srcStat)
                && srcStat.st_dev == logStat.st_dev && srcStat.st_ino == logStat.st_ino)
                refreshCopy(src, kyLogCopyPath(logPath));
            ::close(src);
        }
    }
    return 1;
}
