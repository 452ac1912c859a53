// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The processor scope, the cgroup quota and the temperature readers, once,
// on the files of the machine the suite runs on: what they find must agree
// with the kernel's own answers (the system call, the cgroup directory the
// test finds itself, the sensors that are there).
#include <QtTest>

#include <cstdint>
#include <string>
#include <vector>

#include <sched.h>

#include "kycgroupcpu_p.h"
#include "kyprocessorscope_p.h"
#include "kyquotasampler_p.h"
#include "kysystemroots.h"
#include "kytemperature_p.h"

using namespace kysys;

namespace {

QList<unsigned> cpuList(const QString &path)
{
    QFile f(path);
    QList<unsigned> out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &range : f.readAll().trimmed().split(',')) {
        const QList<QByteArray> ends = range.split('-');
        for (unsigned c = ends.first().toUInt(); c <= ends.last().toUInt(); ++c)
            out << c;
    }
    return out;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestKyHostContainer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { KySetSystemRoots(nullptr, nullptr); }
    void processorScope();
    void cgroupQuota();
    void temperatures();
};

// The scope is the kernel's own affinity, within the online processors.
void TestKyHostContainer::processorScope()
{
    std::vector<unsigned> scope;
    QVERIFY(readProcessorScope(scope));
    cpu_set_t set;
    CPU_ZERO(&set);
    QCOMPARE(::sched_getaffinity(0, sizeof set, &set), 0);
    std::vector<unsigned> affinity;
    for (unsigned c = 0; c < CPU_SETSIZE; ++c) {
        if (CPU_ISSET(c, &set))
            affinity.push_back(c);
    }
    QCOMPARE(scope, affinity);
    const QList<unsigned> online = cpuList(QStringLiteral("/sys/devices/system/cpu/online"));
    for (unsigned c : scope)
        QVERIFY(online.isEmpty() || online.contains(c));
    qInfo("%d of %d online processors in scope", int(scope.size()), int(online.size()));
}

// The cgroup found is a directory there, its quota the one its files say,
// and a sampler's share over a busy moment is a share.
void TestKyHostContainer::cgroupQuota()
{
    std::string text;
    if (!readProcCgroupText(0, &text))
        QSKIP("no /proc/self/cgroup");
    // A cgroup outside this process's cgroup namespace is shown with ".."
    // and cannot be reached.
    if (QByteArray::fromStdString(text).contains("/.."))
        QSKIP("the cgroup lies outside this cgroup namespace");
    CgroupCpuPlace place;
    if (!readCgroupCpuPlace(text, &place)) {
        if (readAll(QStringLiteral("/proc/self/mountinfo")).contains(" - cgroup"))
            QFAIL("cgroup file systems are mounted, yet none was found");
        QSKIP("no cgroup file system mounted");
    }
    std::string dir;
    QVERIFY(cgroupDirectory(place.quotaMount, place.quotaRoot, place.quotaPath, &dir));
    const QString own = QStringLiteral("/sys/") + QString::fromStdString(dir);
    QVERIFY2(QFileInfo(own).isDir(), qPrintable(own));

    CgroupCpuLimit limit;
    const QuotaText kind = readCgroupCpuLimit(place, &limit);
    QVERIFY(kind != QuotaText::Malformed);
    // The process's own files, as the test reads them.
    const QByteArray ownQuota = place.version == 2 ? readAll(own + QStringLiteral("/cpu.max"))
                                                   : readAll(own + QStringLiteral("/cpu.cfs_quota_us"));
    qInfo("cgroup v%d, %s at %s: %s (own quota file: %s)", place.version, place.quotaPath.c_str(), qPrintable(own),
          kind == QuotaText::Limited ? qPrintable(QStringLiteral("quota %1 of %2 us at %3")
                                                      .arg(limit.quota.quotaUsec)
                                                      .arg(limit.quota.periodUsec)
                                                      .arg(QString::fromStdString(limit.cgroupPath)))
                                     : "no quota",
          ownQuota.trimmed().isEmpty() ? "none" : ownQuota.trimmed().constData());
    if (kind == QuotaText::Unlimited) {
        QVERIFY(ownQuota.isEmpty() || ownQuota.startsWith("max") || ownQuota.startsWith("-1"));
        QVERIFY(!QuotaSampler().sample().limited);
        return;
    }
    // The kernel's bounds: periods of 1 ms to 1 s, quotas of at least 1 ms.
    QVERIFY(limit.quota.periodUsec >= 1000 && limit.quota.periodUsec <= 1000000);
    QVERIFY(limit.quota.quotaUsec >= 1000);
    std::uint64_t ns = 0;
    QVERIFY(readCgroupCpuUsage(limit, &ns));
    QuotaSampler sampler;
    QVERIFY(sampler.sample().limited);
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < 200) {
    }
    const QuotaSample q = sampler.sample();
    QVERIFY(q.hasShare);
    QVERIFY(q.share > 0 && q.share < 2);
}

// No sensor, no value (a virtual machine); otherwise a value for every
// processor a coretemp or k10temp chip is there for, and sane values.
void TestKyHostContainer::temperatures()
{
    const QList<unsigned> online = cpuList(QStringLiteral("/sys/devices/system/cpu/online"));
    if (online.isEmpty())
        QSKIP("no online list");
    const unsigned count = online.last() + 1;
    bool cpuChip = false;
    for (const QString &hwmon : QDir(QStringLiteral("/sys/class/hwmon")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray name = readAll(QStringLiteral("/sys/class/hwmon/%1/name").arg(hwmon)).trimmed();
        cpuChip = cpuChip || name == "coretemp" || name == "k10temp";
    }
    const bool zones = !QDir(QStringLiteral("/sys/class/thermal")).entryList({QStringLiteral("thermal_zone*")}).isEmpty();
    TemperatureReader reader;
    const std::vector<Temperature> values = reader.refresh(count);
    QCOMPARE(values.size(), std::size_t(count));
    int known = 0;
    for (unsigned cpu : online) {
        const Temperature &t = values[cpu];
        known += t.known ? 1 : 0;
        if (t.known)
            QVERIFY(t.milliCelsius >= -40000 && t.milliCelsius <= 150000);
        else if (cpuChip)
            qWarning("cpu%u has no temperature, though a processor chip is there", cpu);
    }
    qInfo("temperature known for %d of %d online processors (coretemp/k10temp: %s, thermal zones: %s)", known,
          int(online.size()), cpuChip ? "yes" : "no", zones ? "yes" : "no");
    if (!cpuChip && !zones)
        QCOMPARE(known, 0);
    if (cpuChip)
        QVERIFY(known > 0);
}

QTEST_GUILESS_MAIN(TestKyHostContainer)
#include "tst_kyhostcontainer.moc"
