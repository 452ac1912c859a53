// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The cgroup CPU quota: its texts, the cgroup found from the process's
// membership and the mounts, the nearest quota up the hierarchy, the share
// arithmetic and the sampler, on fixture trees for cgroup v2 and v1; and,
// as root with a writable hierarchy, on a real child cgroup.
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "kycgroupcpu_p.h"
#include "kyfixturemachine.h"
#include "kyrealcgroup.h"
#include "kyquotasampler_p.h"

using namespace kysys;

// Follows a quota from text to figure: the parsers turn lines into values, readCgroupCpuLimit
// joins membership, mounts and quota files into the limit that applies, readCgroupCpuUsage reads
// the time counted against it, and quotaShare divides the two. QuotaSampler runs that chain on
// each call and remembers the previous reading. Fixture tests write a tree into a KyFixtureMachine
// and call use() before anything is read. The sampler test is one long sequence in which each step
// starts from the reading the step before left behind.
Q_DECLARE_METATYPE(QuotaText)

namespace {

using Files = QMap<QString, QByteArray>;

// mountinfo lines as systemd and container runtimes leave them.
const QByteArray kMountsV2 =
    "24 30 0:22 / /sys rw,nosuid,nodev,noexec,relatime shared:7 - sysfs sysfs rw\n"
    "29 24 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
// A v1 host with cpu and cpuacct mounted together (Debian 10, RHEL 7).
const QByteArray kMountsV1 =
    "25 24 0:23 / /sys/fs/cgroup ro,nosuid,nodev,noexec shared:9 - tmpfs tmpfs ro,mode=755\n"
    "33 25 0:29 / /sys/fs/cgroup/cpu,cpuacct rw,nosuid,nodev,noexec,relatime shared:14 - cgroup cgroup rw,cpu,cpuacct\n"
    "34 25 0:30 / /sys/fs/cgroup/memory rw,nosuid,nodev,noexec,relatime shared:15 - cgroup cgroup rw,memory\n";
// cpu and cpuacct on hierarchies of their own, beside a unified one
// without the cpu controller (hybrid).
const QByteArray kMountsSplit =
    "37 36 0:33 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
    "38 36 0:34 / /sys/fs/cgroup/cpuacct rw,relatime - cgroup cgroup rw,cpuacct\n"
    "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";

QByteArray cpuStat(quint64 usec)
{
    // Only the first line varies. The user and system times are small fixed numbers, so a parser
    // that took the wrong key would return 1 or 2 instead of the usage.
    return "usage_usec " + QByteArray::number(usec) + "\nuser_usec 1\nsystem_usec 2\nnr_periods 0\n";
}

// Keys in files are paths below sys/fs/cgroup, whatever mount point the mountinfo names:
// "a/cpu.max" lands in sys/fs/cgroup/a/cpu.max. Tests use that to let the two disagree.
void writeTree(const KyFixtureMachine &m, const QByteArray &cgroup, const QByteArray &mountinfo, const Files &files)
{
    m.write(QStringLiteral("proc/self/cgroup"), cgroup);
    m.write(QStringLiteral("proc/self/mountinfo"), mountinfo);
    for (auto it = files.begin(); it != files.end(); ++it)
        m.write(QStringLiteral("sys/fs/cgroup/") + it.key(), it.value());
}

// A v1 quota's two files.
Files cfs(const QString &dir, const QByteArray &quota, const QByteArray &period = "100000\n")
{
    // dir comes without a slash at its end. The period defaults to 100000 microseconds, so a quota
    // of "150000\n" alone means one and a half processors.
    return Files{{dir + QStringLiteral("/cpu.cfs_quota_us"), quota}, {dir + QStringLiteral("/cpu.cfs_period_us"), period}};
}

// Works on its own copy of a. Where both have a key, the entry of b wins, since QMap::insert
// replaces the value.
Files merged(Files a, const Files &b)
{
    for (auto it = b.begin(); it != b.end(); ++it)
        a.insert(it.key(), it.value());
    return a;
}

} // namespace

class TestKyCgroupQuota : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every test function and after every row of a table, also when a
    // check failed. A fixture's roots therefore do not reach the next row.
    void cleanup() { KySetSystemRoots(nullptr, nullptr); }
    void cgroupLines_data();
    void cgroupLines();
    void mounts();
    void quotaTexts_data();
    void quotaTexts();
    void usageTexts_data();
    void usageTexts();
    void share_data();
    void share();
    void trees_data();
    void trees();
    void sampler();
    void realCgroup();
};

void TestKyCgroupQuota::cgroupLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("lastControllers");
    QTest::addColumn<QString>("lastPath");
    // A line is hierarchy, controllers and path, parted by colons. On cgroup v2 the hierarchy is 0
    // and the controller list is empty, so an empty middle part is valid.
    QTest::newRow("v2") << QByteArray("0::/user.slice/user-1000.slice/session-2.scope\n") << true << 1 << ""
                        << "/user.slice/user-1000.slice/session-2.scope";
    QTest::newRow("v1 and name=") << QByteArray("12:name=systemd:/docker/1a\n4:cpu,cpuacct:/docker/1a\n0::/\n")
                                  << true << 3 << "" << "/";
    QTest::newRow("no newline at the end") << QByteArray("3:cpu:/a b") << true << 1 << "cpu" << "/a b";
    // Only the first two colons part the line. Everything after the second belongs to the path,
    // colons included.
    QTest::newRow("path with colons") << QByteArray("0::/x:y\n") << true << 1 << "" << "/x:y";
    QTest::newRow("one colon") << QByteArray("0:/x\n") << false << 0 << "" << "";
    QTest::newRow("hierarchy not a number") << QByteArray("a::/x\n") << false << 0 << "" << "";
    QTest::newRow("relative path") << QByteArray("0::x\n") << false << 0 << "" << "";
    // An empty text is an error and not a process without cgroups, so the parser must return false
    // although no line is malformed.
    QTest::newRow("empty") << QByteArray() << false << 0 << "" << "";
}

void TestKyCgroupQuota::cgroupLines()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(int, lines);
    std::vector<CgroupLine> out;
    QCOMPARE(parseProcCgroup(text.constData(), std::size_t(text.size()), out), ok);
    QCOMPARE(int(out.size()), lines);
    // The rejected rows expect no lines at all, and back() on an empty vector is undefined.
    if (lines) {
        QTEST(QString::fromStdString(out.back().controllers), "lastControllers");
        QTEST(QString::fromStdString(out.back().path), "lastPath");
    }
}

// Only cgroup file systems, optional fields skipped, escapes undone.
void TestKyCgroupQuota::mounts()
{
    // Five lines go in and three come out. The tmpfs line is no cgroup file system, and the last
    // one breaks off after the type, without source and super options. The doubled backslash puts
    // a literal \040 into the text, the octal escape mountinfo uses for a blank.
    const QByteArray text = kMountsV1
        + "50 25 0:44 /docker/1a /sys/fs/cgroup/my\\040cpu rw shared:1 master:2 - cgroup cgroup rw,cpu\n"
          "51 25 0:45 / /sys/fs/cgroup/x rw - cgroup\n";
    std::vector<CgroupMount> out;
    parseCgroupMounts(text.constData(), std::size_t(text.size()), out);
    QCOMPARE(int(out.size()), 3);
    QCOMPARE(QString::fromStdString(out[0].mountPoint), QStringLiteral("/sys/fs/cgroup/cpu,cpuacct"));
    QVERIFY(!out[0].v2);
    // Names are matched as whole items of the comma-separated list. A plain text search for "cpu"
    // would also hit "cpuacct", which matters on hosts that mount the two apart.
    QVERIFY(listNames(out[0].superOptions, "cpuacct") && listNames(out[0].superOptions, "cpu"));
    QVERIFY(!listNames(out[1].superOptions, "cpu"));
    QCOMPARE(QString::fromStdString(out[2].mountPoint), QStringLiteral("/sys/fs/cgroup/my cpu"));
    // The mount's root is the part of the hierarchy that is visible at the mount point. It has to
    // be taken off a membership path before the rest is appended to the mount point.
    QCOMPARE(QString::fromStdString(out[2].root), QStringLiteral("/docker/1a"));
}

void TestKyCgroupQuota::quotaTexts_data()
{
    QTest::addColumn<bool>("v2");
    QTest::addColumn<QByteArray>("quota");
    QTest::addColumn<QByteArray>("period");
    QTest::addColumn<QuotaText>("kind");
    QTest::addColumn<quint64>("quotaUsec");
    QTest::addColumn<quint64>("periodUsec");
    QTest::newRow("v2 none") << true << QByteArray("max 100000\n") << QByteArray() << QuotaText::Unlimited
                             << quint64(0) << quint64(0);
    QTest::newRow("v2 half") << true << QByteArray("50000 100000\n") << QByteArray() << QuotaText::Limited
                             << quint64(50000) << quint64(100000);
    // A lone number is accepted, with 100000 filled in as the period: 150000 / 100000 is 1.5
    // processors.
    QTest::newRow("v2 no period") << true << QByteArray("150000\n") << QByteArray() << QuotaText::Limited
                                  << quint64(150000) << quint64(100000);
    // The period is a divisor later on, so zero is refused here rather than in the arithmetic.
    QTest::newRow("v2 zero period") << true << QByteArray("50000 0\n") << QByteArray() << QuotaText::Malformed
                                    << quint64(0) << quint64(0);
    QTest::newRow("v2 junk") << true << QByteArray("lots 100000\n") << QByteArray() << QuotaText::Malformed
                             << quint64(0) << quint64(0);
    QTest::newRow("v2 three words") << true << QByteArray("1 2 3\n") << QByteArray() << QuotaText::Malformed
                                    << quint64(0) << quint64(0);
    QTest::newRow("v2 empty") << true << QByteArray() << QByteArray() << QuotaText::Malformed << quint64(0)
                              << quint64(0);
    QTest::newRow("v1 none") << false << QByteArray("-1\n") << QByteArray("100000\n") << QuotaText::Unlimited
                             << quint64(0) << quint64(0);
    QTest::newRow("v1 two cpus") << false << QByteArray("200000\n") << QByteArray("100000\n")
                                 << QuotaText::Limited << quint64(200000) << quint64(100000);
    // Only -1 stands for "no limit". Another negative number must neither pass as unlimited nor
    // wrap into a huge unsigned quota.
    QTest::newRow("v1 other negative") << false << QByteArray("-2\n") << QByteArray("100000\n")
                                       << QuotaText::Malformed << quint64(0) << quint64(0);
    // The period is checked even though the quota is -1 and would not need it.
    QTest::newRow("v1 zero period") << false << QByteArray("-1\n") << QByteArray("0\n") << QuotaText::Malformed
                                    << quint64(0) << quint64(0);
}

void TestKyCgroupQuota::quotaTexts()
{
    QFETCH(bool, v2);
    QFETCH(QByteArray, quota);
    QFETCH(QByteArray, period);
    CpuQuota q;
    // The v2 form has both numbers in one text, so the period column is empty in those rows and
    // not passed on. The v1 form needs the texts of two files.
    const QuotaText kind = v2 ? parseCpuMax(quota.constData(), std::size_t(quota.size()), &q)
                              : parseCfsQuota(quota.toStdString(), period.toStdString(), &q);
    QTEST(kind, "kind");
    // For unlimited and malformed texts the table expects 0 here and for the period, so no
    // half-parsed number may be left in q.
    QTEST(quint64(q.quotaUsec), "quotaUsec");
    QTEST(quint64(q.periodUsec), "periodUsec");
}

void TestKyCgroupQuota::usageTexts_data()
{
    QTest::addColumn<bool>("v2");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint64>("ns");
    QTest::newRow("v2 usec to ns") << true << cpuStat(1234) << true << quint64(1234000);
    QTest::newRow("v2 not first") << true << QByteArray("nr_periods 3\nusage_usec 7\n") << true << quint64(7000);
    // The key must be followed by a blank. Comparing only its first letters would accept this line
    // and return 5000.
    QTest::newRow("v2 key is a prefix only") << true << QByteArray("usage_usec_x 5\n") << false << quint64(0);
    // The smallest count that overflows: times 1000 it is 18446744073709552000, which is 385 above
    // the largest 64-bit number. One microsecond less would still fit.
    QTest::newRow("v2 beyond 2^64 ns") << true << QByteArray("usage_usec 18446744073709552\n") << false
                                       << quint64(0);
    QTest::newRow("v2 none") << true << QByteArray("user_usec 1\n") << false << quint64(0);
    // cpuacct.usage is in nanoseconds already, so nothing is multiplied. The value needs more than
    // 32 bits.
    QTest::newRow("v1 ns") << false << QByteArray("21761741385306\n") << true << quint64(21761741385306ull);
    QTest::newRow("v1 junk") << false << QByteArray("12x\n") << false << quint64(0);
}

void TestKyCgroupQuota::usageTexts()
{
    QFETCH(bool, v2);
    QFETCH(QByteArray, text);
    // The rows that fail expect 0 afterwards, so a parser must not leave a partial result here.
    std::uint64_t ns = 0;
    const bool ok = v2 ? parseCpuStatUsage(text.constData(), std::size_t(text.size()), &ns)
                       : parseCpuacctUsage(text.constData(), std::size_t(text.size()), &ns);
    QTEST(ok, "ok");
    QTEST(quint64(ns), "ns");
}

void TestKyCgroupQuota::share_data()
{
    QTest::addColumn<quint64>("usage0");
    QTest::addColumn<quint64>("usage1");
    QTest::addColumn<quint64>("wall0");
    QTest::addColumn<quint64>("wall1");
    QTest::addColumn<quint64>("quota");
    QTest::addColumn<quint64>("period");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("share");
    const quint64 s = 1000000000ull;
    // The share is the time used per wall time, divided by quota per period. Here 0.25 s in 1 s is
    // 0.25 processors, and 50000 / 100000 allows 0.5, which gives 0.5.
    QTest::newRow("half of half a cpu") << quint64(0) << s / 4 << quint64(0) << s << quint64(50000)
                                        << quint64(100000) << true << 0.5;
    // The counters start above zero, so only differences count: 4 s used in 2 s is two processors,
    // and the quota allows two.
    QTest::newRow("two cpus used whole") << 5 * s << 9 * s << 10 * s << 12 * s << quint64(200000)
                                         << quint64(100000) << true << 1.0;
    // No time used is a valid answer of 0, unlike the rows below, where there is no answer.
    QTest::newRow("idle") << s << s << quint64(0) << s << quint64(100000) << quint64(100000) << true << 0.0;
    // Burst or a period begun before the interval: above 1, as counted.
    QTest::newRow("a little above") << quint64(0) << 11 * s / 10 << quint64(0) << s << quint64(100000)
                                    << quint64(100000) << true << 1.1;
    // Counters near 2^64: the difference, not the values, is divided.
    QTest::newRow("large counters") << quint64(0xFFFFFFFF00000000ull) << quint64(0xFFFFFFFF00000000ull) + s
                                    << quint64(0xFFFFFFF000000000ull) << quint64(0xFFFFFFF000000000ull) + s
                                    << quint64(100000) << quint64(100000) << true << 1.0;
    // Subtracting unsigned numbers would wrap to nearly 2^64 and give an enormous share, so the
    // order has to be compared first.
    QTest::newRow("usage went back") << 2 * s << s << quint64(0) << s << quint64(100000) << quint64(100000)
                                     << false << 0.0;
    QTest::newRow("no wall time") << quint64(0) << s << s << s << quint64(100000) << quint64(100000) << false
                                  << 0.0;
    QTest::newRow("wall went back") << quint64(0) << s << 2 * s << s << quint64(100000) << quint64(100000)
                                    << false << 0.0;
    // A quota of 0 would be a division by zero. It is also what a CpuQuota holds after a text that
    // set no limit.
    QTest::newRow("no quota") << quint64(0) << s << quint64(0) << s << quint64(0) << quint64(100000) << false
                              << 0.0;
}

void TestKyCgroupQuota::share()
{
    QFETCH(quint64, usage0);
    QFETCH(quint64, usage1);
    QFETCH(quint64, wall0);
    QFETCH(quint64, wall1);
    QFETCH(quint64, quota);
    QFETCH(quint64, period);
    QFETCH(bool, ok);
    QFETCH(double, share);
    CpuQuota q;
    q.quotaUsec = quota;
    q.periodUsec = period;
    double got = -1;
    QCOMPARE(quotaShare(usage0, usage1, wall0, wall1, q, &got), ok);
    // The difference is compared in absolute terms, because the expected share can be 0, where a
    // relative tolerance would allow none.
    if (ok)
        QVERIFY2(qAbs(got - share) < 1e-9, qPrintable(QString::number(got)));
}

// Whole trees: which cgroup holds the limit, its quota and where its time
// is counted.
void TestKyCgroupQuota::trees_data()
{
    QTest::addColumn<QByteArray>("cgroup");
    QTest::addColumn<QByteArray>("mountinfo");
    // Needs no metatype declaration, as Qt registers a QMap of known types by itself. QuotaText,
    // an enum from the library, does need one.
    QTest::addColumn<Files>("files");
    QTest::addColumn<QuotaText>("kind");
    QTest::addColumn<QString>("limitedPath");
    QTest::addColumn<quint64>("quotaUsec");
    QTest::addColumn<QString>("usageFile");

    const QString scope = QStringLiteral("system.slice/docker-1a.scope");
    QTest::newRow("v2 own quota")
        << QByteArray("0::/system.slice/docker-1a.scope\n") << kMountsV2
        << Files{{scope + "/cpu.max", "50000 100000\n"}, {scope + "/cpu.stat", cpuStat(10)},
                 {"system.slice/cpu.max", "max 100000\n"}, {"system.slice/cpu.stat", cpuStat(20)}}
        << QuotaText::Limited << "/system.slice/docker-1a.scope" << quint64(50000)
        << "fs/cgroup/system.slice/docker-1a.scope/cpu.stat";
    // The top cgroup has a cpu.stat but no cpu.max, as on a real v2 hierarchy. Reaching it without
    // a limit means unlimited, not an error.
    QTest::newRow("v2 none anywhere")
        << QByteArray("0::/system.slice/docker-1a.scope\n") << kMountsV2
        << Files{{scope + "/cpu.max", "max 100000\n"}, {scope + "/cpu.stat", cpuStat(10)},
                 {"system.slice/cpu.max", "max 100000\n"}, {"cpu.stat", cpuStat(30)}}
        << QuotaText::Unlimited << "" << quint64(0) << "";
    // A pod's quota over its container's: the nearest one limits.
    const QString pod = QStringLiteral("kubepods.slice/kubepods-pod7.slice");
    // Three levels: max, then 200000, then 400000. The walk stops at the pod, and the usage must
    // come from the pod too, since the quota is spent by all its containers together. The
    // container's own cpu.stat would understate it.
    QTest::newRow("v2 parent's quota")
        << QByteArray("0::/kubepods.slice/kubepods-pod7.slice/cri-c3.scope\n") << kMountsV2
        << Files{{pod + "/cri-c3.scope/cpu.max", "max 100000\n"}, {pod + "/cri-c3.scope/cpu.stat", cpuStat(1)},
                 {pod + "/cpu.max", "200000 100000\n"}, {pod + "/cpu.stat", cpuStat(2)},
                 {"kubepods.slice/cpu.max", "400000 100000\n"}}
        << QuotaText::Limited << "/kubepods.slice/kubepods-pod7.slice" << quint64(200000)
        << "fs/cgroup/kubepods.slice/kubepods-pod7.slice/cpu.stat";
    // The parent hands down no cpu controller: the own cgroup has only
    // cpu.stat; the walk goes on.
    QTest::newRow("v2 controller not handed down")
        << QByteArray("0::/a/b\n") << kMountsV2
        << Files{{"a/b/cpu.stat", cpuStat(1)}, {"a/cpu.max", "100000 100000\n"}, {"a/cpu.stat", cpuStat(1)}}
        << QuotaText::Limited << "/a" << quint64(100000) << "fs/cgroup/a/cpu.stat";
    // In a container's own cgroup namespace the mount's root is its cgroup,
    // and the kernel shows it with its cpu.max.
    QTest::newRow("v2 container namespace")
        << QByteArray("0::/\n") << kMountsV2 << Files{{"cpu.max", "150000 100000\n"}, {"cpu.stat", cpuStat(9)}}
        << QuotaText::Limited << "/" << quint64(150000) << "fs/cgroup/cpu.stat";
    QTest::newRow("v2 top, nothing set") << QByteArray("0::/\n") << kMountsV2 << Files{{"cpu.stat", cpuStat(9)}}
                                         << QuotaText::Unlimited << "" << quint64(0) << "";
    // The membership names a cgroup with no files at all. Going on to its parent would report
    // "unlimited" for something that could not be read.
    QTest::newRow("v2 own cgroup unreadable")
        << QByteArray("0::/gone\n") << kMountsV2 << Files{{"cpu.stat", cpuStat(9)}} << QuotaText::Malformed << ""
        << quint64(0) << "";
    // Appended to the mount point as it stands, this path would climb out of the cgroup tree, so
    // it is refused before any file is looked up.
    QTest::newRow("v2 path escapes the mount")
        << QByteArray("0::/../../etc\n") << kMountsV2 << Files{} << QuotaText::Malformed << "" << quint64(0) << "";

    // The line that counts is found by its controllers and not by its position: here it is the
    // second of three, between memory and the named hierarchy.
    QTest::newRow("v1 own quota")
        << QByteArray("5:memory:/docker/1a\n4:cpu,cpuacct:/docker/1a\n1:name=systemd:/docker/1a\n") << kMountsV1
        << merged(merged(cfs("cpu,cpuacct/docker/1a", "150000\n"), cfs("cpu,cpuacct/docker", "-1\n")),
                  Files{{"cpu,cpuacct/docker/1a/cpuacct.usage", "123\n"}})
        << QuotaText::Limited << "/docker/1a" << quint64(150000) << "fs/cgroup/cpu,cpuacct/docker/1a/cpuacct.usage";
    // Unlike v2, the top directory has quota files of its own here, so the walk reads -1 on three
    // levels before it ends.
    QTest::newRow("v1 none")
        << QByteArray("4:cpu,cpuacct:/docker/1a\n") << kMountsV1
        << merged(merged(cfs("cpu,cpuacct/docker/1a", "-1\n"), cfs("cpu,cpuacct/docker", "-1\n")),
                  cfs("cpu,cpuacct", "-1\n"))
        << QuotaText::Unlimited << "" << quint64(0) << "";
    // Hybrid host: cpu bound to v1 (the unified hierarchy cannot have it),
    // its time in the separate cpuacct hierarchy; the quota on the parent.
    QTest::newRow("v1 split, parent's quota")
        << QByteArray("3:cpu:/ci/job7\n2:cpuacct:/ci/job7\n0::/ci/job7\n") << kMountsSplit
        << merged(merged(cfs("cpu/ci/job7", "-1\n"), cfs("cpu/ci", "300000\n", "200000\n")),
                  Files{{"cpuacct/ci/cpuacct.usage", "5\n"}, {"unified/ci/job7/cpu.stat", cpuStat(1)}})
        << QuotaText::Limited << "/ci" << quint64(300000) << "fs/cgroup/cpuacct/ci/cpuacct.usage";
    // The quota is readable, but the process's time is counted in /other, which is not the limited
    // cgroup or anything below it. A share of the two would mean nothing, so there is no limit to
    // report.
    QTest::newRow("v1 cpuacct elsewhere")
        << QByteArray("3:cpu:/ci/job7\n2:cpuacct:/other\n") << kMountsSplit << cfs("cpu/ci/job7", "100000\n")
        << QuotaText::Malformed << "" << quint64(0) << "";
    // Older runtimes bind-mount the container's own cgroup as the root.
    QTest::newRow("v1 bind-mounted root")
        << QByteArray("4:cpu,cpuacct:/docker/1a\n")
        << QByteArray("33 25 0:29 /docker/1a /sys/fs/cgroup/cpu,cpuacct ro - cgroup cgroup rw,cpu,cpuacct\n")
        << merged(cfs("cpu,cpuacct", "50000\n"), Files{{"cpu,cpuacct/cpuacct.usage", "1\n"}})
        << QuotaText::Limited << "/docker/1a" << quint64(50000) << "fs/cgroup/cpu,cpuacct/cpuacct.usage";
    QTest::newRow("v1 malformed quota") << QByteArray("4:cpu,cpuacct:/\n") << kMountsV1
                                        << cfs("cpu,cpuacct", "lots\n") << QuotaText::Malformed << "" << quint64(0)
                                        << "";
    // Usage files are named relative to the sys root, which cannot express /cgroup/cpu. The quota
    // file written below sys/fs/cgroup/cpu must not be picked up in its place.
    QTest::newRow("mounted outside /sys")
        << QByteArray("4:cpu,cpuacct:/\n")
        << QByteArray("33 25 0:29 / /cgroup/cpu rw - cgroup cgroup rw,cpu,cpuacct\n") << cfs("cpu", "50000\n")
        << QuotaText::Malformed << "" << quint64(0) << "";
    QTest::newRow("no cgroup mounted") << QByteArray("0::/\n") << QByteArray() << Files{} << QuotaText::Malformed
                                       << "" << quint64(0) << "";
}

void TestKyCgroupQuota::trees()
{
    QFETCH(QByteArray, cgroup);
    QFETCH(QByteArray, mountinfo);
    QFETCH(Files, files);
    QFETCH(QuotaText, kind);
    KyFixtureMachine m;
    writeTree(m, cgroup, mountinfo, files);
    m.use();
    CgroupCpuLimit limit;
    // Process 0 selects the calling process, read from proc/self, the only process these trees
    // contain.
    QCOMPARE(readCgroupCpuLimit(0, &limit), kind);
    // In rows of the other kinds the path, quota and usage columns are mere fillers, and there is
    // no usage to read.
    if (kind != QuotaText::Limited)
        return;
    QTEST(QString::fromStdString(limit.cgroupPath), "limitedPath");
    QTEST(quint64(limit.quota.quotaUsec), "quotaUsec");
    QTEST(QString::fromStdString(limit.usageFile), "usageFile");
    std::uint64_t ns = 0;
    // Reads the file just named, which shows that it can be opened through the same roots and not
    // only that its name is right.
    QVERIFY(readCgroupCpuUsage(limit, &ns));
}

// One sampler over refreshes: baseline, shares, a counter that went back,
// a quota changed, a process moved, the limit lifted.
void TestKyCgroupQuota::sampler()
{
    const quint64 s = 1000000000ull;
    KyFixtureMachine m;
    writeTree(m, "0::/box\n", kMountsV2,
              Files{{"box/cpu.max", "50000 100000\n"}, {"box/cpu.stat", cpuStat(1000000)}, {"cpu.stat", cpuStat(0)},
                    {"other/cpu.max", "100000 100000\n"}, {"other/cpu.stat", cpuStat(0)}});
    m.use();
    QuotaSampler sampler;
    // The first call has nothing to subtract from, so there is a limit but no share. The
    // processors need no history: 50000 / 100000 is 0.5.
    QuotaSample q = sampler.sample(10 * s);
    QVERIFY(q.limited);
    QVERIFY(!q.hasShare);
    QCOMPARE(q.processors, 0.5);

    // 250000 microseconds in one second is 0.25 processors, half of the 0.5 allowed.
    m.write(QStringLiteral("sys/fs/cgroup/box/cpu.stat"), cpuStat(1000000 + 250000));
    q = sampler.sample(11 * s);
    QVERIFY(q.hasShare);
    QCOMPARE(q.share, 0.5);

    // The counter falls from 1250000 to 10. That interval gives no share, yet the reading has to
    // become the new baseline.
    m.write(QStringLiteral("sys/fs/cgroup/box/cpu.stat"), cpuStat(10));
    q = sampler.sample(12 * s);
    QVERIFY(q.limited);
    QVERIFY(!q.hasShare);
    // 500000 microseconds more in one second is 0.5 processors, all of the quota. The result is
    // right only if it is measured from 10 and not from the older, larger reading.
    m.write(QStringLiteral("sys/fs/cgroup/box/cpu.stat"), cpuStat(10 + 500000));
    q = sampler.sample(13 * s);
    QVERIFY(q.hasShare);
    QCOMPARE(q.share, 1.0);

    // A new quota: that interval is under two limits, no share.
    m.write(QStringLiteral("sys/fs/cgroup/box/cpu.max"), "100000 100000\n");
    m.write(QStringLiteral("sys/fs/cgroup/box/cpu.stat"), cpuStat(10 + 600000));
    q = sampler.sample(14 * s);
    QVERIFY(!q.hasShare);
    QCOMPARE(q.processors, 1.0);

    // Moved to another cgroup: its counter is another one.
    m.write(QStringLiteral("proc/self/cgroup"), "0::/other\n");
    // Both cgroups now have the same quota, and this counter is higher than the last one of /box
    // (600010). Neither a changed quota nor a falling counter gives the move away. Unnoticed, it
    // would show as 49.4 s used in one second, so the sampler has to compare the cgroup itself.
    m.write(QStringLiteral("sys/fs/cgroup/other/cpu.stat"), cpuStat(50000000));
    q = sampler.sample(15 * s);
    QVERIFY(q.limited);
    QVERIFY(!q.hasShare);
    m.write(QStringLiteral("sys/fs/cgroup/other/cpu.stat"), cpuStat(50000000 + 100000));
    q = sampler.sample(16 * s);
    QVERIFY(q.hasShare);
    QCOMPARE(q.share, 0.1);

    m.write(QStringLiteral("sys/fs/cgroup/other/cpu.max"), "max 100000\n");
    q = sampler.sample(17 * s);
    QVERIFY(!q.limited);
    QVERIFY(!q.hasShare);

    // The file gone: nothing, and found again when it is back.
    m.remove(QStringLiteral("proc/self/cgroup"));
    // A membership that cannot be read counts as no limit for that call. The sampler tries again
    // on the next one instead of giving up.
    QVERIFY(!sampler.sample(18 * s).limited);
    m.write(QStringLiteral("proc/self/cgroup"), "0::/box\n");
    QVERIFY(sampler.sample(19 * s).limited);

    // Other roots, the same paths: another machine's counter, a baseline.
    KyFixtureMachine other;
    // The path and the quota match those of the first machine, and the counter is higher again.
    // Only the changed roots tell that the reading belongs elsewhere.
    writeTree(other, "0::/box\n", kMountsV2, Files{{"box/cpu.max", "100000 100000\n"}, {"box/cpu.stat", cpuStat(900000000)}});
    other.use();
    q = sampler.sample(20 * s);
    QVERIFY(q.limited);
    QVERIFY(!q.hasShare);
}

// As root: a busy child in a cgroup limited to a fifth of a processor
// uses all of its quota, the share about 1.
void TestKyCgroupQuota::realCgroup()
{
    if (::geteuid() != 0)
        QSKIP("needs root to make a cgroup");
    KyRealCgroup cg;
    // The process id in the name keeps two test runs at the same time apart. 20000 is the quota in
    // microseconds, and over the usual period of 100000 it makes the 0.2 processors checked below.
    // A host that does not allow this is skipped, not failed.
    if (!cg.make(QStringLiteral("kycpuusage-test-%1").arg(::getpid()), 20000) || !cg.start())
        QSKIP("no writable cgroup hierarchy with the cpu controller");
    // Follows the child by its process id. The test process itself stays outside the limited
    // cgroup.
    QuotaSampler sampler(cg.child);
    QuotaSample q = sampler.sample();
    QVERIFY(q.limited);
    QCOMPARE(q.processors, 0.2);
    // 1.5 s covers about 15 periods of 100 ms with 20 ms each, 300 ms in all. One period more or
    // less at the edges shifts the share by about 0.07, well within the limits of 0.7 and 1.3.
    QTest::qWait(1500);
    q = sampler.sample();
    // Printed ahead of the checks, so the measured figure is in the log even when one of them
    // fails.
    qInfo("cgroup v%d: a busy child used %.3f of a fifth of a processor over 1.5 s", cg.v2 ? 2 : 1, q.share);
    QVERIFY(q.hasShare);
    QVERIFY2(q.share > 0.7 && q.share < 1.3, qPrintable(QString::number(q.share)));
}

QTEST_GUILESS_MAIN(TestKyCgroupQuota)
#include "tst_kycgroupquota.moc"
