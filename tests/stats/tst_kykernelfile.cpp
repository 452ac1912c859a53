// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The layer against kernel files that block, move or lie: special files at
// every path it reads, files replaced behind a kept descriptor, files
// beyond the size cap, and the roots a host saves and restores.
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kyfixturemachine.h"
#include "kykernelfile_p.h"
#include "kyshortreads.h"
#include "kysysquery_p.h"
#include "kysystemroots.h"

using namespace kysys;

namespace {

// What every query answers on the machine in force, as one comparable text.
QByteArray answers()
{
    QByteArray out;
    natural_t count = 0;
    processor_info_array_t array = nullptr;
    mach_msg_type_number_t elements = 0;
    const kern_return_t kr =
        kysys::host_processor_info(kysys::mach_host_self(), PROCESSOR_CPU_LOAD_INFO, &count, &array, &elements);
    out += "ticks " + QByteArray::number(kr);
    if (kr == KERN_SUCCESS) {
        for (mach_msg_type_number_t i = 0; i < elements; ++i)
            out += ' ' + QByteArray::number(reinterpret_cast<natural_t *>(array)[i]);
        kysys::vm_deallocate(kysys::mach_task_self(), reinterpret_cast<vm_address_t>(array),
                             elements * sizeof(natural_t));
    }
    int mib[2] = {CTL_HW, HW_NCPU};
    int n = -1;
    std::size_t len = sizeof n;
    const int ncpuRc = kysys::sysctl(mib, 2, &n, &len, nullptr, 0);
    out += "; ncpu " + QByteArray::number(ncpuRc) + ' ' + QByteArray::number(ncpuRc == 0 ? n : 0);
    mib[1] = HW_CPU_FREQ;
    std::uint64_t hz = 0;
    len = sizeof hz;
    const int freqRc = kysys::sysctl(mib, 2, &hz, &len, nullptr, 0);
    out += "; hz " + QByteArray::number(freqRc) + ' ' + QByteArray::number(qulonglong(freqRc == 0 ? hz : 0));
    double loads[3] = {0, 0, 0};
    const int loadRc = kysys::getloadavg(loads, 3);
    out += "; load " + QByteArray::number(loadRc) + ' ' + QByteArray::number(loads[0]);
    processor_set_load_info info = {0, 0, 0, 0};
    mach_msg_type_number_t infoCount = PROCESSOR_SET_LOAD_INFO_COUNT;
    processor_set_name_t set = 0;
    kysys::processor_set_default(kysys::mach_host_self(), &set);
    const kern_return_t tasksRc = kysys::processor_set_statistics(
        set, PROCESSOR_SET_LOAD_INFO, reinterpret_cast<processor_set_info_t>(&info), &infoCount);
    out += "; tasks " + QByteArray::number(tasksRc) + ' ' + QByteArray::number(info.task_count) + ' '
         + QByteArray::number(info.thread_count);
    return out;
}

// A machine on which every path the layer reads holds a good file.
void makeFullMachine(KyFixtureMachine &m)
{
    m.makeMachine(2);
    m.setPresent("0-3"); // so that a present list that is not read shows
    m.write(QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"), "3000000\n");
    m.write(QStringLiteral("proc/cpuinfo"), "processor\t: 0\ncpu MHz\t\t: 2450.000\n");
    m.write(QStringLiteral("proc/7/stat"), "7 (seven) S 1 7 7 0 -1 0 0 0 0 0 0 0 0 0 20 0 3 0 1 0 0\n");
    m.write(QStringLiteral("proc/8/stat"), "8 (eight) S 1 8 8 0 -1 0 0 0 0 0 0 0 0 0 20 0 2 0 1 0 0\n");
}

enum Kind { Fifo, Socket, Directory, Device };

bool makeSpecial(const QString &path, Kind kind)
{
    const QByteArray p = QFile::encodeName(path);
    QFile::remove(path);
    switch (kind) {
    case Fifo:
        return ::mkfifo(p.constData(), 0600) == 0;
    case Socket: {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        if (s < 0 || std::size_t(p.size()) >= sizeof addr.sun_path)
            return false;
        std::memcpy(addr.sun_path, p.constData(), std::size_t(p.size()));
        const bool ok = ::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        ::close(s);
        return ok;
    }
    case Directory:
        return QDir().mkpath(path);
    case Device:
        // A node of /dev/zero's own where one may be made (as root), else a
        // symlink to it, which the layer follows all the same.
        return ::mknod(p.constData(), S_IFCHR | 0600, makedev(1, 5)) == 0
            || ::symlink("/dev/zero", p.constData()) == 0;
    }
    return false;
}

void removeAny(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    if (::unlink(p.constData()) != 0)
        ::rmdir(p.constData());
}

// The exit status of body run in a child process; -1 when it did not exit.
int exitOfChild(int (*body)())
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// In a mount namespace of its own, a FIFO and a device node bind-mounted
// over this process's /proc/<pid>/stat: openKernelFileBelow on procfs must
// refuse both without opening them, and refuse links and paths that leave
// the directory, while this process's own stat opens and reads whole with
// one read. 77: no namespace.
int beneathProcfsInChild()
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return 77;
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0 || !kysys::onProcfs(proc))
        return 1;
    const std::string own = std::to_string(::getpid()) + "/stat";
    // Read once, the line is what a read to the end gives.
    std::vector<char> once, whole;
    const int fd = kysys::openKernelFileBelow(proc, true, own.c_str());
    const long n = fd >= 0 ? kysys::readLineFileAt0(fd, once, 4096) : -1;
    const long m = fd >= 0 ? kysys::readWholeAt0(fd, whole, 4096) : -1;
    if (fd >= 0)
        ::close(fd);
    if (n <= 0 || m <= 0 || once[std::size_t(n) - 1] != '\n'
        || std::string(once.data(), 30) != std::string(whole.data(), 30))
        return 2;
    if (kysys::openKernelFileBelow(proc, true, "self/stat") >= 0
        || kysys::openKernelFileBelow(proc, true, "../proc/stat") >= 0)
        return 3;
    char dir[] = "/tmp/kybeneathXXXXXX";
    if (!::mkdtemp(dir))
        return 77;
    int result = 0;
    const std::string fifo = std::string(dir) + "/fifo";
    const std::string target = "/proc/" + own;
    if (::mkfifo(fifo.c_str(), 0600) != 0 || ::mount(fifo.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
        result = 77;
    const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (result == 0 && (opens < 0 || ::inotify_add_watch(opens, fifo.c_str(), IN_OPEN) < 0))
        result = 77;
    for (const char *over : {"fifo", "/dev/zero"}) {
        if (result != 0)
            break;
        if (std::strcmp(over, "/dev/zero") == 0) {
            ::umount2(target.c_str(), MNT_DETACH);
            if (::mount("/dev/zero", target.c_str(), nullptr, MS_BIND, nullptr) != 0)
                break;
        }
        const int got = kysys::openKernelFileBelow(proc, true, own.c_str());
        if (got >= 0) {
            ::close(got);
            result = 4;
        }
    }
    char events[4096];
    if (result == 0 && opens >= 0 && ::read(opens, events, sizeof events) > 0)
        result = 5; // the FIFO was opened
    if (opens >= 0)
        ::close(opens);
    ::umount2(target.c_str(), MNT_DETACH);
    ::unlink(fifo.c_str());
    ::rmdir(dir);
    ::close(proc);
    return result;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestKyKernelFile : public QObject
{
    Q_OBJECT

private slots:
    void init() { ::alarm(60); } // a reading that blocks fails the test instead of hanging it
    void cleanup()
    {
        ::alarm(0);
        KySetSystemRoots(nullptr, nullptr);
    }

    void specialFileReadsAsMissing_data();
    void specialFileReadsAsMissing();
    void keptFileFollowsItsPath_data();
    void keptFileFollowsItsPath();
    void keptProcFileFollowsMounts();
    void mountWatchOnlyForProcRootEntries_data();
    void mountWatchOnlyForProcRootEntries();
    void sizeCap();
    void shortReadsAreNoEnd_data();
    void shortReadsAreNoEnd();
    void oversizedStatFailsThenRecovers();
    void readKernelFile();
    void rootsSavedAndRestored();
    void procFilesOpenOnlyBeneathProcfs();
    void lineFileReadsOnce_data();
    void lineFileReadsOnce();
};

void TestKyKernelFile::specialFileReadsAsMissing_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Kind>("kind");
    const char *const paths[] = {"proc/stat",
                                 "sys/devices/system/cpu/present",
                                 "proc/cpuinfo",
                                 "proc/loadavg",
                                 "sys/devices/system/cpu/cpu0/cpufreq/base_frequency",
                                 "sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq",
                                 "proc/7/stat"};
    const struct {
        const char *name;
        Kind kind;
    } kinds[] = {{"fifo", Fifo}, {"socket", Socket}, {"directory", Directory}, {"device", Device}};
    for (const char *path : paths)
        for (const auto &k : kinds)
            QTest::addRow("%s at %s", k.name, path) << QString::fromLatin1(path) << k.kind;
}

// A FIFO would block an ordinary open for ever (holding the layer's lock),
// a device would feed zeros without end, and opening some devices has
// effects of its own. Each must read like no file at all, for every query,
// so that the usual fallbacks apply, and a FIFO or device node of the
// fixture's own is never even opened.
void TestKyKernelFile::specialFileReadsAsMissing()
{
    QFETCH(QString, path);
    QFETCH(Kind, kind);
    // The frequency sources only show one at a time: take the earlier
    // ones away so that the one under test is consulted.
    QStringList earlier;
    if (path.endsWith(QLatin1String("cpuinfo_max_freq")))
        earlier << QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/base_frequency");
    if (path == QLatin1String("proc/cpuinfo"))
        earlier << QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/base_frequency")
                << QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");

    KyFixtureMachine machine;
    makeFullMachine(machine);
    for (const QString &e : earlier)
        machine.remove(e);
    machine.use();
    const QByteArray good = answers();

    machine.remove(path);
    machine.use();
    const QByteArray missing = answers();
    QVERIFY2(missing != good, "the row must take away a file that matters");

    const QString special = machine.root() + QLatin1Char('/') + path;
    QVERIFY(makeSpecial(special, kind));
    struct stat node;
    QVERIFY(::lstat(QFile::encodeName(special).constData(), &node) == 0);
    const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(opens >= 0);
    const bool watched = (S_ISFIFO(node.st_mode) || S_ISCHR(node.st_mode))
                      && ::inotify_add_watch(opens, QFile::encodeName(special).constData(), IN_OPEN) >= 0;
    machine.use();
    QCOMPARE(answers(), missing);
    // Twice: a kept descriptor must not have been taken on it either.
    QCOMPARE(answers(), missing);
    char events[4096];
    const bool opened = watched && ::read(opens, events, sizeof events) > 0;
    ::close(opens);
    QVERIFY2(!opened, "the special file was opened");
    removeAny(special);
}

void TestKyKernelFile::keptFileFollowsItsPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("symlink");
    const char *const kept[] = {"proc/stat", "sys/devices/system/cpu/present", "proc/loadavg"};
    for (const char *path : kept) {
        QTest::addRow("%s: symlink retargeted", path) << QString::fromLatin1(path) << true;
        QTest::addRow("%s: another file renamed over it", path) << QString::fromLatin1(path) << false;
    }
}

// The layer keeps these three open between readings. When the path comes
// to name another file, the next reading must read that one, not go on
// with the old descriptor.
void TestKyKernelFile::keptFileFollowsItsPath()
{
    QFETCH(QString, path);
    QFETCH(bool, symlink);
    KyFixtureMachine a, b;
    makeFullMachine(a);
    makeFullMachine(b);
    b.setStat({KyFixtureMachine::Cpu{0, 500, 0, 100, 1000, 0, 0, 0, 0}});
    b.setPresent("0");
    b.write(QStringLiteral("proc/loadavg"), "3.00 1.25 2.00 1/100 4242\n");

    // The machine in use reads a's file through a link; then the link
    // names b's file (or b's file is renamed over the path).
    KyFixtureMachine m;
    makeFullMachine(m);
    const QString target = m.root() + QLatin1Char('/') + path;
    if (symlink) {
        QFile::remove(target);
        QVERIFY(QFile::link(a.root() + QLatin1Char('/') + path, target));
    }
    m.use();
    const QByteArray before = answers();
    QCOMPARE(answers(), before);

    if (symlink) {
        QFile::remove(target);
        QVERIFY(QFile::link(b.root() + QLatin1Char('/') + path, target));
    } else {
        const QString tmp = target + QStringLiteral(".new");
        QVERIFY(QFile::copy(b.root() + QLatin1Char('/') + path, tmp));
        QVERIFY(::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) == 0);
    }
    const QByteArray after = answers();
    QVERIFY2(after != before, after.constData());
    // What stands there now, exactly as a fresh look at it gives.
    if (path == QLatin1String("proc/loadavg"))
        QVERIFY(after.contains("load 3 3"));
    else if (path.endsWith(QLatin1String("present")))
        QVERIFY(after.contains("ncpu 0 1"));
    else
        QVERIFY(after.contains("ticks 0 500"));
}

namespace {

// Run in a child with a mount namespace of its own: /proc/stat kept open,
// a file bind-mounted over it, then the mount taken away. 0 when each
// reading gave what stood at the path; 77 when mounts cannot be made here.
int followMountsInChild()
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return 77;
    kysys::KeptFile stat;
    stat.setPath("/proc/stat");
    std::vector<char> buf;
    const auto reads = [&](const char *start) {
        const long n = stat.read(buf);
        return n > 0 && std::string(buf.data(), std::size_t(n)).rfind(start, 0) == 0;
    };
    if (!reads("cpu "))
        return 1;
    if (!stat.watchesMounts())
        return 2; // the stat would be made on every reading
    for (int i = 0; i < 3; ++i)
        if (!reads("cpu "))
            return 1;

    char dir[] = "/tmp/kymountXXXXXX";
    if (!::mkdtemp(dir))
        return 77;
    const std::string fake = std::string(dir) + "/stat";
    const int fd = ::open(fake.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const char text[] = "mounted over\n";
    const bool written = fd >= 0 && ::write(fd, text, sizeof(text) - 1) == ssize_t(sizeof(text) - 1);
    if (fd >= 0)
        ::close(fd);
    int result = written ? 0 : 77;
    if (result == 0 && ::mount(fake.c_str(), "/proc/stat", nullptr, MS_BIND, nullptr) != 0)
        result = 77;
    if (result == 0) {
        if (!reads("mounted over"))
            result = 3;
        ::umount2("/proc/stat", MNT_DETACH);
        if (result == 0 && !reads("cpu "))
            result = 4;
        if (result == 0 && !stat.watchesMounts())
            result = 5;
    }
    ::unlink(fake.c_str());
    ::rmdir(dir);
    return result;
}

} // namespace

// /proc/stat is looked up again only when a mount came or went; a file
// mounted over it is read at the next reading all the same, and so is the
// real one once that mount is gone.
void TestKyKernelFile::keptProcFileFollowsMounts()
{
    const int status = exitOfChild(followMountsInChild);
    if (status == 77)
        QSKIP("no mount namespace can be made here");
    QCOMPARE(status, 0);
}

void TestKyKernelFile::mountWatchOnlyForProcRootEntries_data()
{
    QTest::addColumn<QString>("path"); // "link": a symlink to /proc/loadavg
    QTest::addColumn<bool>("watched");
    QTest::newRow("/proc/stat") << QStringLiteral("/proc/stat") << true;
    QTest::newRow("/proc/loadavg") << QStringLiteral("/proc/loadavg") << true;
    QTest::newRow("through /proc/self") << QStringLiteral("/proc/self/stat") << false;
    QTest::newRow("a process entry") << QStringLiteral("/proc/%1/stat").arg(::getpid()) << false;
    QTest::newRow("deeper in procfs") << QStringLiteral("/proc/sys/kernel/ostype") << false;
    QTest::newRow("not the plain path") << QStringLiteral("/proc/./loadavg") << false;
    QTest::newRow("a symlink to a root entry") << QStringLiteral("link") << false;
}

// Only a direct entry of procfs's root reached without links can change by
// a mount alone; any other kept file is looked at on every reading, so a
// link retargeted to another file is read at the next reading.
void TestKyKernelFile::mountWatchOnlyForProcRootEntries()
{
    QFETCH(QString, path);
    QFETCH(bool, watched);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.path() + QStringLiteral("/link");
    if (path == QLatin1String("link")) {
        QVERIFY(QFile::link(QStringLiteral("/proc/loadavg"), link));
        path = link;
    }
    kysys::KeptFile file;
    file.setPath(QFile::encodeName(path).toStdString());
    std::vector<char> buf;
    QVERIFY(file.read(buf) > 0);
    QCOMPARE(file.watchesMounts(), watched);

    if (path == link) {
        const QString other = dir.path() + QStringLiteral("/other");
        QFile f(other);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("retargeted\n");
        f.close();
        QVERIFY(QFile::remove(link) && QFile::link(other, link));
        const long n = file.read(buf);
        QCOMPARE(QByteArray(buf.data(), int(n > 0 ? n : 0)), QByteArray("retargeted\n"));
    }
}

void TestKyKernelFile::sizeCap()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/f");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(10000, 'x'));
    f.close();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    std::vector<char> buf;
    // At the cap: read whole. One byte over: refused, and the buffer given
    // back rather than kept at its largest.
    QCOMPARE(readWholeAt0(fd, buf, 10000), 10000L);
    QCOMPARE(readWholeAt0(fd, buf, 9999), -1L);
    QCOMPARE(errno, EFBIG);
    QCOMPARE(buf.capacity(), std::size_t(0));
    // Never more than cap + 1 bytes asked for, whatever the file's size.
    QCOMPARE(readWholeAt0(fd, buf, 5000), -1L);
    QVERIFY(buf.capacity() <= 5001);
    ::close(fd);
}

void TestKyKernelFile::shortReadsAreNoEnd_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("cap");
    QTest::addColumn<long>("whole"); // what the whole-file readers give: the length, or -1
    const auto records = [](int n, int width) {
        QByteArray out;
        for (int i = 0; i < n; ++i)
            out += "processor\t: " + QByteArray::number(i) + ' ' + QByteArray(width, 'x') + '\n';
        return out;
    };
    QTest::newRow("a few records") << records(15, 40) << int(kMaxKernelFileSize) << long(records(15, 40).size());
    QTest::newRow("past the first buffer") << records(90, 100) << int(kMaxKernelFileSize)
                                           << long(records(90, 100).size());
    QTest::newRow("one line") << QByteArray("0.50 1.25 2.00 1/100 4242\n") << int(kMaxKernelFileSize) << 26L;
    QTest::newRow("at the cap") << records(50, 80) << int(records(50, 80).size()) << long(records(50, 80).size());
    QTest::newRow("a byte over the cap") << records(50, 80) << int(records(50, 80).size()) - 1 << -1L;
}

// Read one line at a time (as procfs gives a few records of /proc/cpuinfo
// per read), every reader still gets the whole file and stops at its end.
void TestKyKernelFile::shortReadsAreNoEnd()
{
    QFETCH(QByteArray, text);
    QFETCH(int, cap);
    QFETCH(long, whole);
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.path() + QStringLiteral("/records"));
    QFile f(QString::fromLocal8Bit(path));
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
    f.close();

    const bool wasOn = kytest::shortReads();
    kytest::setShortReads(true);
    const auto restore = qScopeGuard([wasOn] { kytest::setShortReads(wasOn); });
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    char first[256];
    QCOMPARE(::pread(fd, first, sizeof first, 0), ssize_t(text.indexOf('\n') + 1)); // the stand-in works

    const auto got = [](const std::vector<char> &buf, long n) { return QByteArray(buf.data(), int(n > 0 ? n : 0)); };
    std::vector<char> buf;
    long n = readWholeAt0(fd, buf, std::size_t(cap));
    QCOMPARE(n, whole);
    if (whole >= 0)
        QCOMPARE(got(buf, n), text);
    n = readFileOnce(path.toStdString(), buf, std::size_t(cap));
    QCOMPARE(n, whole);
    KeptFile kept;
    kept.setPath(path.toStdString());
    for (int reading = 0; reading < 2; ++reading) { // the first one and a warm one
        n = kept.read(buf, std::size_t(cap));
        QCOMPARE(n, whole);
        if (whole >= 0)
            QCOMPARE(got(buf, n), text);
        char start[256];
        const long s = kept.readStart(start, sizeof start);
        QCOMPARE(QByteArray(start, int(s > 0 ? s : 0)), text.left(int(sizeof start)));
    }
}

// A file that never ends (or a huge one) is a failed reading at once; when
// the real file is back, readings go on.
void TestKyKernelFile::oversizedStatFailsThenRecovers()
{
    KyFixtureMachine machine;
    makeFullMachine(machine);
    machine.use();
    QVERIFY(answers().startsWith("ticks 0 "));
    const QByteArray stat = QFile::encodeName(machine.procRoot() + QStringLiteral("/stat"));
    QVERIFY(::truncate(stat.constData(), off_t(kMaxKernelFileSize) + 1) == 0); // sparse: costs no disk
    QVERIFY(answers().startsWith("ticks 5;"));
    makeFullMachine(machine);
    QVERIFY(answers().startsWith("ticks 0 "));
}

void TestKyKernelFile::readKernelFile()
{
    KyFixtureMachine machine;
    makeFullMachine(machine);
    machine.use();
    std::string text = "old";
    QVERIFY(kysys::readKernelFile(Root::Proc, "loadavg", text));
    QCOMPARE(QByteArray::fromStdString(text), QByteArray("0.50 1.25 2.00 1/100 4242\n"));
    QVERIFY(kysys::readKernelFile(Root::Sys, "devices/system/cpu/present", text));
    QCOMPARE(QByteArray::fromStdString(text), QByteArray("0-3\n"));
    machine.write(QStringLiteral("proc/empty"), QByteArray());
    QVERIFY(kysys::readKernelFile(Root::Proc, "empty", text));
    QVERIFY(text.empty());

    text = "kept";
    QVERIFY(!kysys::readKernelFile(Root::Proc, "missing", text));
    QVERIFY(makeSpecial(machine.procRoot() + QStringLiteral("/fifo"), Fifo));
    QVERIFY(!kysys::readKernelFile(Root::Proc, "fifo", text));
    QVERIFY(!kysys::readKernelFile(Root::Proc, "7", text)); // a directory
    QVERIFY(makeSpecial(machine.procRoot() + QStringLiteral("/zero"), Device));
    QVERIFY(!kysys::readKernelFile(Root::Proc, "zero", text));
    QCOMPARE(text, std::string("kept"));
}

// A host that saves the roots, sets its own and puts the saved ones back
// must never read freed memory (ASan watches this one).
void TestKyKernelFile::rootsSavedAndRestored()
{
    KySetSystemRoots("/saved/proc", "/saved/sys");
    const char *savedProc = KyProcRoot();
    const char *savedSys = KySysRoot();
    for (int i = 0; i < 3; ++i) {
        const QByteArray other = "/other" + QByteArray::number(i);
        KySetSystemRoots((other + "/proc").constData(), (other + "/sys").constData());
        QCOMPARE(QByteArray(savedProc), QByteArray("/saved/proc"));
        QCOMPARE(QByteArray(KySysRoot()), other + "/sys");
    }
    KySetSystemRoots(savedProc, savedSys);
    QCOMPARE(QByteArray(KyProcRoot()), QByteArray("/saved/proc"));
    QCOMPARE(QByteArray(KySysRoot()), QByteArray("/saved/sys"));
    KySetSystemRoots(nullptr, "");
    QCOMPARE(QByteArray(KyProcRoot()), QByteArray("/proc"));
    QCOMPARE(QByteArray(KySysRoot()), QByteArray("/sys"));
    QCOMPARE(QByteArray(savedSys), QByteArray("/saved/sys"));
}

// Nothing but procfs's own files opens through a procfs directory: not
// what a mount puts over one, not a link, nothing outside.
void TestKyKernelFile::procFilesOpenOnlyBeneathProcfs()
{
    const int status = exitOfChild(beneathProcfsInChild);
    if (status == 77)
        QSKIP("no mount namespace can be made here");
    QCOMPARE(status, 0);
}

void TestKyKernelFile::lineFileReadsOnce_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<long>("length"); // or -1 with EFBIG, cap 4096
    QTest::newRow("a stat line") << QByteArray("1 (a) S 1\n") << 10L;
    QTest::newRow("no newline at the end: read to the end") << QByteArray("1 (a) S 1") << 9L;
    QTest::newRow("at the cap") << QByteArray(4095, 'x') + '\n' << 4096L;
    QTest::newRow("a byte over the cap") << QByteArray(4096, 'x') + '\n' << -1L;
    QTest::newRow("empty") << QByteArray() << 0L;
}

// One read where it ends a line within the cap; the cap holds as for
// readWholeAt0. (On procfs itself: beneathProcfsInChild.)
void TestKyKernelFile::lineFileReadsOnce()
{
    QFETCH(QByteArray, text);
    QFETCH(long, length);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/stat");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
    f.close();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    std::vector<char> buf;
    const long n = readLineFileAt0(fd, buf, 4096);
    const int error = errno;
    ::close(fd);
    QCOMPARE(n, length);
    if (n >= 0)
        QCOMPARE(QByteArray(buf.data(), int(n)), text);
    else
        QCOMPARE(error, EFBIG);
}

QTEST_GUILESS_MAIN(TestKyKernelFile)
#include "tst_kykernelfile.moc"
