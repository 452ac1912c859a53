// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The log writer against a private temporary directory (TMPDIR), which is
// where it puts <test binary>.1.log and its copy <test binary>.2.log.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kylocalehelper.h"
#include "kylog.h"
#include "kylog_p.h"

// Each test gets a fresh directory from init() and reads the result back from disk. WriteLog is
// expected to return 1 even where the message is lost, so its return value alone proves nothing
// about the file.
class TestKyLog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void logFilePath_data();
    void logFilePath();
    void copyPath();
    void moduleName();

    void appendsFormattedLines();
    void emptyFormatWritesEmptyLine();
    void longMessageIsCut();
    void nonAsciiBytesUnchanged();
    void numbersAsInTheCLocale();

    void copyFromThreshold();
    void existingCopyReplaced();
    void copyUnderLongestNames();

    void missingOrBogusTempDir_data();
    void missingOrBogusTempDir();
    void unwritableTempDir();

    void refusedAtFirstName_data();
    void refusedAtFirstName();
    void foreignOwnerRefused();
    void plantedAtCopyName_data();
    void plantedAtCopyName();

    void shortWriteLeavesNoFragment_data();
    void shortWriteLeavesNoFragment();
    void shortWriteKeepsAnotherWritersLine_data();
    void shortWriteKeepsAnotherWritersLine();

private:
    QString logPath() const { return m_dir->path() + QLatin1Char('/') + m_appName + QStringLiteral(".1.log"); }
    QString copyPathName() const { return m_dir->path() + QLatin1Char('/') + m_appName + QStringLiteral(".2.log"); }
    // A file that cannot be opened reads as empty, the same as an empty one; tests that need a
    // file to be absent therefore ask QFile::exists.
    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A failed check in here records the failure but returns only from put(), so the calling test
    // runs on. The file is closed, and its content written out, by the time put() returns.
    static void put(const QString &path, const QByteArray &content)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(content), qint64(content.size()));
    }
    // lstat looks at the link itself; stat would follow it and report on the target.
    static bool isSymlink(const QString &path)
    {
        struct stat st;
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
    }

    // Gives 0 if the file is not there, which cannot be mistaken for the 0600 the tests expect.
    static unsigned modeOf(const QString &path)
    {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
    }

    QScopedPointer<QTemporaryDir> m_dir;
    // An unset variable and an empty one both come back from qgetenv as an empty array;
    // m_hadTmpDir keeps them apart so that cleanup() can unset or restore as needed.
    QByteArray m_savedTmpDir;
    bool m_hadTmpDir = false;
    QString m_appName;
};

void TestKyLog::init()
{
    // Saved before TMPDIR is changed below, or cleanup() would put back the path of a directory
    // that is gone.
    m_hadTmpDir = qEnvironmentVariableIsSet("TMPDIR");
    m_savedTmpDir = qgetenv("TMPDIR");
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    qputenv("TMPDIR", QFile::encodeName(m_dir->path()));
    // Makes sure the change has reached Qt; otherwise the tests would write to and read from
    // different directories.
    QCOMPARE(QDir::tempPath(), m_dir->path());
    // The log is named after the running executable and not after a fixed string, which matters
    // when copyUnderLongestNames() starts this program under another name.
    m_appName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

void TestKyLog::cleanup()
{
    if (m_hadTmpDir)
        qputenv("TMPDIR", m_savedTmpDir);
    else
        qunsetenv("TMPDIR");
    // Deletes the directory with everything in it, so no log or copy reaches the next test.
    m_dir.reset();
}

void TestKyLog::logFilePath_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("expected");

    // Only the part after the last slash names the log, and .1.log is added to it.
    QTest::newRow("bundle") << "/Applications/Sample.app/Contents/MacOS/Sample" << "tmpdir/Sample.1.log";
    QTest::newRow("nested") << "/a/b/Sample" << "tmpdir/Sample.1.log";
    QTest::newRow("relative with slash") << "a/Sample" << "tmpdir/Sample.1.log";
    QTest::newRow("two levels") << "/a/Sample" << "tmpdir/Sample.1.log";
    QTest::newRow("digits in name") << "/opt/app1/tool1" << "tmpdir/tool1.1.log";
    // A slash at position 0 as the only one gives no path, while a/Sample, with its slash at
    // position 1, does. An empty result stands for no log file.
    QTest::newRow("only slash at 0") << "/Sample" << QString();
    QTest::newRow("no slash") << "Sample" << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("root") << "/" << QString();
}

void TestKyLog::logFilePath()
{
    QFETCH(QString, executable);
    QFETCH(QString, expected);
    QCOMPARE(kyLogFilePath(executable, QStringLiteral("tmpdir")), expected);
}

void TestKyLog::copyPath()
{
    // Only the generation digit changes, even with 1s elsewhere in the path.
    QCOMPARE(kyLogCopyPath(QStringLiteral("/t1/tool1.1.log")), QStringLiteral("/t1/tool1.2.log"));
}

void TestKyLog::moduleName()
{
    // Starts with some text so that a function that appends, or leaves its argument alone, is
    // caught.
    QString path = QStringLiteral("stale");
    GetModuleName(path);
    QCOMPARE(path, QCoreApplication::applicationFilePath());
    QVERIFY(QFileInfo(path).isAbsolute());
}

void TestKyLog::appendsFormattedLines()
{
    // The log outlives a run: new lines must go after what is there and not replace it.
    put(logPath(), "from an earlier run\n");
    // The format has no newline of its own; the writer ends each message with one, as the expected
    // text below shows.
    QCOMPARE(WriteLog(QStringLiteral("%s(%d) : %s %08x"), "kycpuinfoex.cpp", 96, "2024/01/02 03:04:05", 0u), 1);
    QCOMPARE(WriteLog(QStringLiteral("%d-%s"), -7, "x"), 1);
    QCOMPARE(contents(logPath()),
             QByteArray("from an earlier run\n"
                        "kycpuinfoex.cpp(96) : 2024/01/02 03:04:05 00000000\n"
                        "-7-x\n"));
    QVERIFY(!QFile::exists(copyPathName()));
}

void TestKyLog::emptyFormatWritesEmptyLine()
{
    // A null string and an empty one are treated alike: each writes a bare newline.
    QCOMPARE(WriteLog(QString()), 1);
    QCOMPARE(WriteLog(QStringLiteral("")), 1);
    QCOMPARE(contents(logPath()), QByteArray("\n\n"));
    // A new file is ours alone.
    QCOMPARE(modeOf(logPath()), 0600u);
}

void TestKyLog::longMessageIsCut()
{
    // A message keeps at most 1023 bytes, and the newline comes on top. Here that is the opening
    // bracket and 1022 of the 2000 letters; the rest and the closing bracket are lost, but the
    // line still ends properly.
    const QByteArray longArg(2000, 'a');
    QCOMPARE(WriteLog(QStringLiteral("<%s>"), longArg.constData()), 1);
    QCOMPARE(contents(logPath()), '<' + QByteArray(1022, 'a') + '\n');

    // A format of exactly 1023 bytes still fits whole.
    QFile::remove(logPath());
    const QString exact(1023, QLatin1Char('b'));
    WriteLog(exact);
    QCOMPARE(contents(logPath()), QByteArray(1023, 'b') + '\n');
}

void TestKyLog::nonAsciiBytesUnchanged()
{
    // Tells whether the local encoding is UTF-8 by converting one character; the bytes expected
    // below hold only then.
    const QByteArray e = QString(QChar(0xE9)).toLocal8Bit();
    if (e != "\xc3\xa9")
        QSKIP("needs a UTF-8 locale (LANG=C.UTF-8 or similar)");

    // One accented letter comes through the format, a QString, and two through a plain char
    // argument; both ways must end in the same bytes.
    WriteLog(QString::fromUtf8("caf\xc3\xa9 %s"), "\xc3\xa9t\xc3\xa9");
    QCOMPARE(contents(logPath()), QByteArray("caf\xc3\xa9 \xc3\xa9t\xc3\xa9\n"));

    // A character cut in two at the limit leaves its first byte as it was.
    QFile::remove(logPath());
    // These are 1024 bytes, one more than fits: the limit of 1023 falls between the two bytes of
    // the last character.
    const QByteArray arg = QByteArray(1022, 'a') + "\xc3\xa9";
    WriteLog(QStringLiteral("%s"), arg.constData());
    QCOMPARE(contents(logPath()), QByteArray(1022, 'a') + "\xc3\n");
}

// Under a German locale, as QApplication sets it from LANG: the lines keep
// the C locale's numbers, call after call, and the process keeps its own.
void TestKyLog::numbersAsInTheCLocale()
{
    KyGermanNumericLocale german;
    if (!german.active())
        QSKIP("no German locale could be made (localedef and the locales package are needed)");
    // Proves the locale is really in force, since without the comma the test would pass for no
    // reason.
    QCOMPARE(QByteArray(std::localeconv()->decimal_point), QByteArray(","));

    // German would print 1,50 and, for the grouping flag in the second number, 1.234.567. The
    // second round shows that the first call did not leave anything behind that changes the next.
    for (int i = 0; i < 2; ++i)
        WriteLog(QStringLiteral("load %.2f %'d"), 1.5, 1234567);
    QCOMPARE(contents(logPath()), QByteArray("load 1.50 1234567\nload 1.50 1234567\n"));
    // Formatted outside the writer, after its calls: the comma shows that the process still has
    // its German locale.
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", 1.5);
    QCOMPARE(QByteArray(text), QByteArray("1,50"));
}

void TestKyLog::copyFromThreshold()
{
    // The empty message adds only its newline, which brings the size to 8191, one byte under the
    // 8192 from which a copy is made.
    put(logPath(), QByteArray(8190, 'x'));
    WriteLog(QString()); // 8191 bytes
    QCOMPARE(QFileInfo(logPath()).size(), qint64(8191));
    QVERIFY(!QFile::exists(copyPathName()));

    WriteLog(QString()); // 8192 bytes
    QCOMPARE(QFileInfo(logPath()).size(), qint64(8192));
    QCOMPARE(contents(copyPathName()), contents(logPath()));

    // Above the threshold the log is not started afresh; it keeps growing and the copy is made
    // anew after each line, so both stay equal.
    for (int i = 0; i < 3; ++i) {
        WriteLog(QStringLiteral("line %d"), i);
        const QByteArray first = contents(logPath());
        QVERIFY(first.endsWith("line " + QByteArray::number(i) + '\n'));
        QCOMPARE(contents(copyPathName()), first);
    }
    // Each of the three lines is 7 bytes with its newline, so the log ends at 8192 + 21 = 8213
    // bytes.
    QCOMPARE(QFileInfo(logPath()).size(), qint64(8192 + 3 * 7));
    QCOMPARE(modeOf(copyPathName()), 0600u);
}

void TestKyLog::existingCopyReplaced()
{
    put(logPath(), QByteArray(9000, 'y'));
    // The old copy is longer than the new one of 9005 bytes, so writing over it without cutting it
    // would leave a tail of z.
    put(copyPathName(), QByteArray(20000, 'z'));
    WriteLog(QStringLiteral("next"));
    QCOMPARE(contents(copyPathName()), QByteArray(9000, 'y') + "next\n");
    QCOMPARE(contents(logPath()), contents(copyPathName()));
}

// An executable whose name leaves the log's name at 254 bytes, one short
// of what a name may hold: the copy (of the same length) is still made.
// This program runs the copy's tests again under such a name.
void TestKyLog::copyUnderLongestNames()
{
    // 244 letters and .bin make 248 bytes, and .1.log adds 6 to reach 254. A temporary name longer
    // than the copy's by more than one byte would no longer fit.
    const QString name = QString(248 - 4, QLatin1Char('k')) + QStringLiteral(".bin");
    // Keeps the renamed program from starting itself again if all of its tests are run.
    if (m_appName == name)
        QSKIP("already running under the long name");
    const QString longName = m_dir->path() + QLatin1Char('/') + name;
    const QString self = QCoreApplication::applicationFilePath();
    // A hard link saves copying the program; where it cannot be made, for instance across file
    // systems, a real copy is used.
    if (::link(QFile::encodeName(self).constData(), QFile::encodeName(longName).constData()) != 0)
        QVERIFY(QFile::copy(self, longName));
    QVERIFY(QFile::setPermissions(longName, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    // The child inherits TMPDIR, so the private directories it makes lie inside this test's one
    // and go away with it.
    run.start(longName, {QStringLiteral("copyFromThreshold"), QStringLiteral("existingCopyReplaced")});
    QVERIFY(run.waitForFinished(120000));
    const QByteArray out = run.readAll();
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, out.constData());
    // The four are the two named tests plus initTestCase and cleanupTestCase, which Qt Test counts
    // as well. A skipped test would lower the number and fail here.
    QVERIFY2(out.contains("Totals: 4 passed, 0 failed"), out.constData());
}

void TestKyLog::missingOrBogusTempDir_data()
{
    QTest::addColumn<bool>("plainFile");
    QTest::newRow("missing directory") << false;
    QTest::newRow("directory is a file") << true;
}

void TestKyLog::missingOrBogusTempDir()
{
    QFETCH(bool, plainFile);
    const QString bogus = m_dir->path() + QStringLiteral("/notadir");
    if (plainFile)
        put(bogus, "untouched");
    // The writer now looks to a path that does not exist or is no directory. cleanup() still
    // restores the tester's value, which init() saved earlier.
    qputenv("TMPDIR", QFile::encodeName(bogus));

    QCOMPARE(WriteLog(QStringLiteral("lost %d"), 1), 1);
    // Lists hidden and system entries too, so that a directory, log or temporary file made
    // anywhere in m_dir would show up.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             plainFile ? QStringList{QStringLiteral("notadir")} : QStringList());
    if (plainFile)
        QCOMPARE(contents(bogus), QByteArray("untouched"));
}

void TestKyLog::unwritableTempDir()
{
    if (geteuid() == 0)
        QSKIP("running as root: permission bits do not stop writes");
    const QString locked = m_dir->path() + QStringLiteral("/locked");
    QVERIFY(QDir().mkdir(locked));
    // Read and search stay allowed so that the listing below works; only creating files is
    // forbidden.
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    qputenv("TMPDIR", QFile::encodeName(locked));

    QCOMPARE(WriteLog(QStringLiteral("lost")), 1);
    QVERIFY(QDir(locked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Each row puts something other than a plain file with a single name where the log belongs, and
// the writer has to leave it alone.
void TestKyLog::refusedAtFirstName_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("symlink") << "symlink";
    QTest::newRow("dangling symlink") << "dangling";
    QTest::newRow("hard link") << "hardlink";
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("directory") << "directory";
}

// Whatever else stands at the log's name is left alone and nothing else is
// created, not even the copy (the target is big enough to trigger one).
void TestKyLog::refusedAtFirstName()
{
    QFETCH(QString, kind);
    const QString target = m_dir->path() + QStringLiteral("/victim");
    // With 9000 bytes the target is past the 8192 from which a copy is made, so a writer that
    // followed the link would also leave a copy behind.
    const QByteArray victim(9000, 'v');
    const QByteArray first = QFile::encodeName(logPath());

    if (kind == QLatin1String("symlink")) {
        put(target, victim);
        QVERIFY(QFile::link(target, logPath()));
    } else if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(target, logPath()));
    } else if (kind == QLatin1String("hardlink")) {
        put(target, victim);
        QCOMPARE(::link(QFile::encodeName(target).constData(), first.constData()), 0);
    } else if (kind == QLatin1String("fifo")) {
        // Nobody reads from this fifo, so a plain open for writing would wait forever; that the
        // test ends at all is part of the result.
        QCOMPARE(::mkfifo(first.constData(), 0600), 0);
    } else {
        QVERIFY(QDir().mkdir(logPath()));
    }

    QCOMPARE(WriteLog(QStringLiteral("planted")), 1);

    // Opening a dangling link with the create flag would make the file it points to, so the target
    // must still be missing.
    if (kind == QLatin1String("dangling"))
        QVERIFY(!QFile::exists(target));
    else if (kind == QLatin1String("symlink") || kind == QLatin1String("hardlink"))
        QCOMPARE(contents(target), victim);
    // The link itself must stay as well. This differs from the copy's name, where
    // plantedAtCopyName() expects a link to be replaced.
    if (kind == QLatin1String("symlink") || kind == QLatin1String("dangling"))
        QVERIFY(isSymlink(logPath()));
    QVERIFY(!QFile::exists(copyPathName()));
}

void TestKyLog::foreignOwnerRefused()
{
    // Run as root, the test also shows that the refusal comes from a look at the owner, since
    // permission bits would not stop root from writing.
    if (geteuid() != 0)
        QSKIP("needs root to give a file to another user");
    put(logPath(), QByteArray(9000, 'f'));
    QCOMPARE(::chown(QFile::encodeName(logPath()).constData(), 65534, 65534), 0);

    QCOMPARE(WriteLog(QStringLiteral("not yours")), 1);
    // Nothing was appended, and in spite of the 9000 bytes no copy was made either.
    QCOMPARE(contents(logPath()), QByteArray(9000, 'f'));
    QVERIFY(!QFile::exists(copyPathName()));
}

void TestKyLog::plantedAtCopyName_data()
{
    QTest::addColumn<bool>("hardLink");
    QTest::newRow("symlink") << false;
    QTest::newRow("hard link") << true;
}

// The copy replaces whatever link stands at its name, never writing
// through it.
void TestKyLog::plantedAtCopyName()
{
    QFETCH(bool, hardLink);
    const QString target = m_dir->path() + QStringLiteral("/victim");
    put(target, "precious");
    if (hardLink)
        QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(copyPathName()).constData()), 0);
    else
        QVERIFY(QFile::link(target, copyPathName()));
    // 8200 bytes and the 8 of the next line give 8208, enough to make the writer produce a copy.
    put(logPath(), QByteArray(8200, 'l'));

    WriteLog(QStringLiteral("copy me"));

    QCOMPARE(contents(target), QByteArray("precious"));
    QVERIFY(!isSymlink(copyPathName()));
    QCOMPARE(contents(copyPathName()), QByteArray(8200, 'l') + "copy me\n");
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    // In the hard link row the count was 2 before the write. Back at 1, the copy's name no longer
    // leads to the target's data.
    QCOMPARE(st.st_nlink, nlink_t(1));
    // No temporary file is left behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}


void TestKyLog::shortWriteLeavesNoFragment_data()
{
    QTest::addColumn<int>("room"); // bytes the file may still grow by
    // The line is 11 bytes long with its newline: 5 lets through 01234, 10 all the digits, and 0
    // makes the write fail outright.
    QTest::newRow("room for part of the line") << 5;
    QTest::newRow("room for all but the newline") << 10;
    QTest::newRow("no room at all") << 0;
}

// A full disk, as the file size limit plays it: the write is cut short.
// The file keeps whole lines only, so the next message after space comes
// back starts a line of its own.
void TestKyLog::shortWriteLeavesNoFragment()
{
    QFETCH(int, room);
    const QByteArray before = "earlier line\n";
    put(logPath(), before);

    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write come back short or with an error, as on a full disk, so this has to precede the limit.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved;
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    // Only the soft limit is lowered. The hard one stays as it was, which is what allows the saved
    // value to be set again without privileges.
    struct rlimit limited = saved;
    // The 13 bytes already in the file count towards the limit: with room for 5 it is 18.
    limited.rlim_cur = rlim_t(before.size() + room);
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &limited) == 0);
    QCOMPARE(WriteLog(QStringLiteral("0123456789")), 1); // 11 bytes with its newline
    // Lifted before the files are compared and the next line is written, as the limit holds for
    // every file this process writes; only then does the signal get its old handler back.
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &saved) == 0);
    std::signal(SIGXFSZ, oldHandler);

    // Whatever part of the line got in has been cut off again, back to the 13 bytes from before.
    QCOMPARE(contents(logPath()), before);
    WriteLog(QStringLiteral("after"));
    QCOMPARE(contents(logPath()), before + "after\n");
}

namespace {

// A write that a full disk cuts short after a few bytes, while a second
// writer (a descriptor of its own, as another process has) appends a line
// of its own in between; the retry then finds the disk still full.
struct InterruptedWrite {
    // The state is static because kyAppendWholeLine takes a plain function, which has no object to
    // carry it. The test sets all three values before each use.
    static QByteArray path;
    static int calls;
    static size_t firstBytes;
    static ssize_t write(int fd, const void *data, size_t size)
    {
        // Any call after the first reports a full disk and writes nothing, which ends the retry.
        if (calls++ > 0) {
            errno = ENOSPC;
            return -1;
        }
        // Really writes the first bytes, so the file holds the fragment before the second writer
        // comes in.
        const ssize_t n = ::write(fd, data, qMin(size, firstBytes));
        // Opened with O_APPEND, so the other line lands right behind the fragment, wherever our
        // own descriptor stands.
        const int other = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (other >= 0) {
            // The size is taken less one to leave out the terminating zero: 11 bytes are written.
            const char theirs[] = "their line\n";
            if (::write(other, theirs, sizeof theirs - 1) != ssize_t(sizeof theirs - 1))
                qWarning("the second writer could not append");
            ::close(other);
        }
        // Returns the short count, for example 4 of 11, so the caller knows a part is still to be
        // written.
        return n;
    }
};
QByteArray InterruptedWrite::path;
int InterruptedWrite::calls = 0;
size_t InterruptedWrite::firstBytes = 0;

} // namespace

void TestKyLog::shortWriteKeepsAnotherWritersLine_data()
{
    QTest::addColumn<int>("firstBytes");
    // The counts are out of an 11-byte line: 4 leaves 0123 in the file, 10 all the digits without
    // the newline.
    QTest::newRow("part of the line, then theirs") << 4;
    QTest::newRow("all but the newline, then theirs") << 10;
}

// Our fragment cannot be taken back without their line: both stay.
void TestKyLog::shortWriteKeepsAnotherWritersLine()
{
    QFETCH(int, firstBytes);
    const QByteArray before = "earlier line\n";
    put(logPath(), before);
    InterruptedWrite::path = QFile::encodeName(logPath());
    // Set back for each row, or the second row would start with the disk already full and write
    // nothing.
    InterruptedWrite::calls = 0;
    InterruptedWrite::firstBytes = size_t(firstBytes);

    const int fd = ::open(InterruptedWrite::path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    QVERIFY(fd >= 0);
    const QByteArray line = "0123456789\n";
    // Called directly and not through WriteLog, because only here can the write function be
    // replaced.
    kyAppendWholeLine(fd, line.constData(), size_t(line.size()), &InterruptedWrite::write);
    ::close(fd);

    // One short write and one failed retry, after which it gives up and does not loop on a full
    // disk.
    QCOMPARE(InterruptedWrite::calls, 2);
    // For the first row the file ends in 0123their line. Cutting it back to the 13 bytes it had
    // before would take away the other writer's 11 bytes as well.
    QCOMPARE(contents(logPath()), before + line.left(firstBytes) + "their line\n");
}

// No display is needed, but the application object is: the tests ask it for the path of the
// executable, from which the log gets its name.
QTEST_GUILESS_MAIN(TestKyLog)
#include "tst_kylog.moc"
