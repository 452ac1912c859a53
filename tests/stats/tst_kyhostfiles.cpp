// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Every reader of a kernel file, once, on the files of the machine the
// suite runs on: what it reads must have the shape the kernel gives
// (every record, counts that agree with the kernel's own lists). The
// fixtures say what the values mean; this says the real files are read
// whole. A check is skipped only where the machine lacks the file.
#include <QtTest>

#include <cmath>
#include <cstdint>
#include <string>

#include <sys/statfs.h>
#include <unistd.h>

#include "kycpumodel_p.h"
#include "kycpuusagemodel.h"
#include "kykernelfile_p.h"
#include "kymaccpustatus.h"
#include "kysamplerinterval_p.h"
#include "kysysquery_p.h"
#include "kysystemroots.h"

using namespace kysys;

namespace {

constexpr long kProcSuperMagic = 0x9fa0;

// The test's own reading: QFile reads until the end of the file.
bool readAll(const QString &path, QByteArray *out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *out = f.readAll();
    return true;
}

bool onProcfs(const char *path)
{
    struct statfs fs;
    return ::statfs(path, &fs) == 0 && static_cast<long>(fs.f_type) == kProcSuperMagic;
}

// A sysfs CPU list ("0-3,8\n") as the numbers it names; empty when it is
// missing or not a list.
QList<int> cpuList(const QString &path)
{
    QByteArray text;
    QList<int> out;
    if (!readAll(path, &text))
        return out;
    for (const QByteArray &range : text.trimmed().split(',')) {
        const QList<QByteArray> ends = range.split('-');
        bool okLo = false, okHi = false;
        const int lo = ends.first().toInt(&okLo);
        const int hi = ends.last().toInt(&okHi);
        if (!okLo || !okHi || ends.size() > 2 || hi < lo)
            return QList<int>();
        for (int c = lo; c <= hi; ++c)
            out << c;
    }
    return out;
}

// "key<blanks>: value" lines of /proc/cpuinfo, as (key, value) pairs.
QList<QPair<QByteArray, QByteArray>> cpuinfoLines(const QByteArray &text)
{
    QList<QPair<QByteArray, QByteArray>> out;
    for (const QByteArray &line : text.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0)
            out.append(qMakePair(line.left(colon).trimmed(), line.mid(colon + 1).trimmed()));
    }
    return out;
}

// The processor numbers of the "processor : N" records.
QList<int> cpuinfoRecords(const QByteArray &text)
{
    QList<int> out;
    for (const auto &kv : cpuinfoLines(text)) {
        bool ok = false;
        const int n = kv.second.toInt(&ok);
        if (kv.first == "processor" && ok)
            out << n;
    }
    return out;
}

// Each record's "cpu MHz" as a positive number, by processor number.
QMap<int, double> cpuinfoMHz(const QByteArray &text)
{
    QMap<int, double> out;
    int cpu = -1;
    for (const auto &kv : cpuinfoLines(text)) {
        bool ok = false;
        if (kv.first == "processor") {
            const int n = kv.second.toInt(&ok);
            cpu = ok ? n : -1;
        } else if (kv.first == "cpu MHz" && cpu >= 0) {
            const double mhz = kv.second.toDouble(&ok);
            if (ok && mhz > 0)
                out.insert(cpu, mhz);
        }
    }
    return out;
}

QMap<QByteArray, int> keyCounts(const QByteArray &text)
{
    QMap<QByteArray, int> out;
    for (const auto &kv : cpuinfoLines(text))
        ++out[kv.first];
    return out;
}

// The cpuN lines of a /proc/stat text, as their numbers.
QList<int> statCpus(const QByteArray &text)
{
    QList<int> out;
    for (const QByteArray &line : text.split('\n')) {
        if (!line.startsWith("cpu") || line.startsWith("cpu "))
            continue;
        bool ok = false;
        const int n = line.mid(3, line.indexOf(' ') - 3).toInt(&ok);
        if (ok)
            out << n;
    }
    return out;
}

const QString kCpuDir = QStringLiteral("/sys/devices/system/cpu/");

int ncpu()
{
    int mib[2] = {CTL_HW, HW_NCPU};
    int value = -1;
    std::size_t len = sizeof value;
    return kysys::sysctl(mib, 2, &value, &len, nullptr, 0) == 0 ? value : -1;
}

} // namespace

class TestKyHostFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cpuinfoReadWhole();
    void sysfsLists_data();
    void sysfsLists();
    void processorCounts();
    void ticksMove();
    void modeSharesAgreeWithTheStates();
    void clockOfEveryProcessor();
    void nominalFrequency();
    void modelNameAndCoreTypes();
    void loadAverages();
    void tasksAndThreads();

private:
    QByteArray m_cpuinfo; // the test's own reading; empty without the file
    QList<int> m_online;
};

void TestKyHostFiles::initTestCase()
{
    KySetSystemRoots(nullptr, nullptr);
    if (!QFile::exists(QStringLiteral("/proc/stat")))
        QSKIP("no procfs on this machine");
    readAll(QStringLiteral("/proc/cpuinfo"), &m_cpuinfo);
    m_online = cpuList(kCpuDir + QStringLiteral("online"));
}

// Every record of /proc/cpuinfo, which procfs hands out a few records per
// read: the processors are the online ones, and each key comes as often
// as in the test's own reading.
void TestKyHostFiles::cpuinfoReadWhole()
{
    if (m_cpuinfo.isEmpty())
        QSKIP("no /proc/cpuinfo");
    std::string text;
    QVERIFY(kysys::readKernelFile(Root::Proc, "cpuinfo", text));
    const QByteArray ours = QByteArray::fromStdString(text);
    const QList<int> records = cpuinfoRecords(ours);
    qInfo("/proc/cpuinfo: %d bytes read, %d processor records (the test's own read: %d bytes, %d records)",
          int(ours.size()), int(records.size()), int(m_cpuinfo.size()), int(cpuinfoRecords(m_cpuinfo).size()));
    QCOMPARE(records, cpuinfoRecords(m_cpuinfo));
    QCOMPARE(keyCounts(ours), keyCounts(m_cpuinfo));
    QVERIFY(ours.endsWith('\n'));
    // The kernel's own files list the same processors (a /proc/cpuinfo
    // made up by a FUSE file system may show fewer).
    if (onProcfs("/proc/cpuinfo") && !m_online.isEmpty() && !records.isEmpty())
        QCOMPARE(records, m_online);
}

void TestKyHostFiles::sysfsLists_data()
{
    QTest::addColumn<QString>("leaf");
    QTest::newRow("present") << QStringLiteral("present");
    QTest::newRow("online") << QStringLiteral("online");
    QTest::newRow("possible") << QStringLiteral("possible");
}

void TestKyHostFiles::sysfsLists()
{
    QFETCH(QString, leaf);
    QByteArray expected;
    if (!readAll(kCpuDir + leaf, &expected))
        QSKIP("this machine has no such list");
    std::string text;
    QVERIFY(kysys::readKernelFile(Root::Sys, "devices/system/cpu/" + leaf.toStdString(), text));
    QCOMPARE(QByteArray::fromStdString(text), expected);
    QVERIFY(!cpuList(kCpuDir + leaf).isEmpty());
}

// /proc/stat's processors and the count: the highest present processor
// + 1, equal for the ticks and HW_NCPU; every online processor listed
// and ticking; the kernel's own counts agree.
void TestKyHostFiles::processorCounts()
{
    natural_t count = 0;
    processor_info_array_t array = nullptr;
    mach_msg_type_number_t elements = 0;
    QCOMPARE(kysys::host_processor_info(kysys::mach_host_self(), PROCESSOR_CPU_LOAD_INFO, &count, &array, &elements),
             KERN_SUCCESS);
    QList<quint64> sums;
    for (natural_t c = 0; c < count; ++c) {
        quint64 sum = 0;
        for (int s = 0; s < CPU_STATE_MAX; ++s)
            sum += reinterpret_cast<natural_t *>(array)[c * CPU_STATE_MAX + s];
        sums << sum;
    }
    kysys::vm_deallocate(kysys::mach_task_self(), reinterpret_cast<vm_address_t>(array), elements * sizeof(natural_t));
    QCOMPARE(elements, mach_msg_type_number_t(count * CPU_STATE_MAX));
    QCOMPARE(ncpu(), int(count));

    QByteArray stat;
    QVERIFY(readAll(QStringLiteral("/proc/stat"), &stat));
    const QList<int> listed = statCpus(stat);
    QVERIFY(!listed.isEmpty());
    const QList<int> present = cpuList(kCpuDir + QStringLiteral("present"));
    QCOMPARE(int(count), present.isEmpty() ? listed.last() + 1 : present.last() + 1);
    for (int cpu : listed) {
        if (cpu < int(count))
            QVERIFY2(sums.at(cpu) > 0, qPrintable(QStringLiteral("cpu%1 has no ticks").arg(cpu)));
    }
    if (!m_online.isEmpty()) {
        QCOMPARE(long(m_online.size()), ::sysconf(_SC_NPROCESSORS_ONLN));
        if (onProcfs("/proc/stat"))
            QCOMPARE(listed, m_online);
    }
    if (!present.isEmpty())
        QVERIFY(long(present.size()) <= ::sysconf(_SC_NPROCESSORS_CONF));
}

// The kept descriptor gives fresh text: the counters move, and never by a
// step of about 2^32.
void TestKyHostFiles::ticksMove()
{
    const auto ticks = []() {
        QList<quint32> out;
        natural_t count = 0;
        processor_info_array_t array = nullptr;
        mach_msg_type_number_t elements = 0;
        if (kysys::host_processor_info(kysys::mach_host_self(), PROCESSOR_CPU_LOAD_INFO, &count, &array, &elements)
            != KERN_SUCCESS)
            return out;
        for (mach_msg_type_number_t i = 0; i < elements; ++i)
            out << reinterpret_cast<natural_t *>(array)[i];
        kysys::vm_deallocate(kysys::mach_task_self(), reinterpret_cast<vm_address_t>(array),
                             elements * sizeof(natural_t));
        return out;
    };
    const QList<quint32> a = ticks();
    QVERIFY(!a.isEmpty());
    QList<quint32> b = a;
    QElapsedTimer timer;
    timer.start();
    while (b == a && timer.elapsed() < 5000) {
        QTest::qWait(50);
        b = ticks();
        QCOMPARE(b.size(), a.size());
    }
    QVERIFY2(b != a, "the counters did not move in 5 s");
    for (int i = 0; i < a.size(); ++i)
        QVERIFY(quint32(b.at(i) - a.at(i)) < 0x40000000u);
}

// The modes of this kernel's /proc/stat, read with the states: every
// column a kernel of our time prints, shares that fold into the states'
// shares exactly.
void TestKyHostFiles::modeSharesAgreeWithTheStates()
{
    KyMacCpuStatus sampler;
    std::vector<kyusage::Split> splits;
    std::vector<kyusage::ModeShares> modes;
    bool ran = false;
    QElapsedTimer timer;
    timer.start();
    while (!ran && timer.elapsed() < 5000) {
        QTest::qWait(50);
        std::vector<CpuStatusOfAllProcs> loads;
        sampler.currentLoad(loads, false);
        QVERIFY(kysampler::lastInterval(&sampler, splits));
        QVERIFY(kysampler::lastModeShares(&sampler, modes));
        for (const kyusage::Split &split : splits)
            ran = ran || split.ran;
    }
    QVERIFY2(ran, "no processor ran in 5 s");
    QCOMPARE(modes.size(), splits.size());
    for (std::size_t i = 0; i < splits.size(); ++i) {
        if (!splits[i].ran)
            continue;
        const kyusage::ModeShares &m = modes[i];
        QCOMPARE(m.present, int(kyusage::ModeCount));
        double sum = 0.0;
        for (double share : m.share) {
            QVERIFY(share >= 0.0 && share <= 1.0);
            sum += share;
        }
        QVERIFY(std::fabs(sum - 1.0) < 1e-9);
        QVERIFY(std::fabs(m.share[kyusage::ModeUser] - splits[i].user) < 1e-9);
        QVERIFY(std::fabs(m.share[kyusage::ModeNice] - splits[i].nice) < 1e-9);
        QVERIFY(std::fabs(m.share[kyusage::ModeSystem] + m.share[kyusage::ModeIrq] + m.share[kyusage::ModeSoftirq]
                          + m.share[kyusage::ModeSteal] - splits[i].system)
                < 1e-9);
        QVERIFY(std::fabs(m.share[kyusage::ModeIdle] + m.share[kyusage::ModeIowait] - splits[i].idle) < 1e-9);
    }
}

// A clock for every online processor that has one: cpufreq's current
// clock, else its "cpu MHz" record (all of them on a machine without
// cpufreq, as most virtual machines are). The QML model's clockText says
// the same.
void TestKyHostFiles::clockOfEveryProcessor()
{
    if (m_cpuinfo.isEmpty())
        QSKIP("no /proc/cpuinfo");
    const QList<int> cpus = cpuinfoRecords(m_cpuinfo);
    const QMap<int, double> mhz = cpuinfoMHz(m_cpuinfo);
    // The model reads the clocks in the refresh after a view first asks
    // for one; an interval of some milliseconds gives every online
    // processor ticks.
    KyCpuUsageModel model;
    model.setRunning(false);
    model.index(0).data(KyCpuUsageModel::ClockRole);
    QTest::qWait(50);
    model.refresh();
    int withClock = 0, cpufreq = 0;
    QStringList wrong;
    for (int cpu : cpus) {
        QByteArray cur;
        bool ok = false;
        const bool fromCpufreq =
            readAll(kCpuDir + QStringLiteral("cpu%1/cpufreq/scaling_cur_freq").arg(cpu), &cur)
            && cur.trimmed().toULongLong(&ok) > 0 && ok;
        cpufreq += fromCpufreq ? 1 : 0;
        const bool expected = fromCpufreq || mhz.contains(cpu);
        std::uint64_t khz = 0;
        const bool got = kycpu::readCurrentClockKHz(unsigned(cpu), &khz);
        withClock += got ? 1 : 0;
        const QString clockText = cpu < model.rowCount()
            ? model.data(model.index(cpu), KyCpuUsageModel::ClockRole).toString()
            : QString();
        if (got != expected || (got && (khz == 0 || khz > kycpu::kMaxClockKHz))
            || (cpu < model.rowCount() && clockText.isEmpty() == expected))
            wrong << QStringLiteral("cpu%1 (%2 kHz, \"%3\")").arg(cpu).arg(khz).arg(clockText);
    }
    qInfo("clock known for %d of %d processors (%d through cpufreq)", withClock, int(cpus.size()), cpufreq);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("wrong clocks: ") + wrong.join(QStringLiteral(", "))));
}

// HW_CPU_FREQ: found whenever cpufreq or /proc/cpuinfo names a clock.
void TestKyHostFiles::nominalFrequency()
{
    QByteArray text;
    const bool cpufreq = readAll(kCpuDir + QStringLiteral("cpu0/cpufreq/base_frequency"), &text)
        || readAll(kCpuDir + QStringLiteral("cpu0/cpufreq/cpuinfo_max_freq"), &text);
    const bool expected = cpufreq || !cpuinfoMHz(m_cpuinfo).isEmpty();
    int mib[2] = {CTL_HW, HW_CPU_FREQ};
    std::uint64_t hz = 0;
    std::size_t len = sizeof hz;
    const bool got = kysys::sysctl(mib, 2, &hz, &len, nullptr, 0) == 0;
    QCOMPARE(got, expected);
    if (got)
        QVERIFY(hz >= 1000000 && hz <= kycpu::kMaxClockKHz * 1000);
}

void TestKyHostFiles::modelNameAndCoreTypes()
{
    QByteArray expected;
    for (const auto &kv : cpuinfoLines(m_cpuinfo)) {
        if (kv.first == "model name" && !kv.second.isEmpty()) {
            expected = kv.second.simplified();
            break;
        }
    }
    const std::string name = KyCpuModelName();
    QVERIFY(!name.empty());
    if (!expected.isEmpty())
        QCOMPARE(QByteArray::fromStdString(name), expected);

    // Hybrid machines list their two kinds of cores; elsewhere no type.
    const QList<int> core = cpuList(QStringLiteral("/sys/devices/cpu_core/cpus"));
    const QList<int> atom = cpuList(QStringLiteral("/sys/devices/cpu_atom/cpus"));
    for (int cpu : cpuinfoRecords(m_cpuinfo)) {
        const kycpu::CoreType type = kycpu::readCoreType(unsigned(cpu));
        if (core.isEmpty() || atom.isEmpty())
            QCOMPARE(type, kycpu::CoreType::Unknown);
        else if (core.contains(cpu) != atom.contains(cpu))
            QCOMPARE(type, core.contains(cpu) ? kycpu::CoreType::Performance : kycpu::CoreType::Efficiency);
    }
}

// /proc/loadavg's five fields, and its averages as glibc reads them.
void TestKyHostFiles::loadAverages()
{
    QByteArray text;
    if (!readAll(QStringLiteral("/proc/loadavg"), &text))
        QSKIP("no /proc/loadavg");
    const QList<QByteArray> fields = text.simplified().split(' ');
    QCOMPARE(fields.size(), 5);
    QVERIFY(fields.at(3).contains('/'));
    double ours[3] = {-1, -1, -1}, glibc[3] = {};
    QCOMPARE(kysys::getloadavg(ours, 3), 3);
    QCOMPARE(::getloadavg(glibc, 3), 3);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(ours[i] >= 0);
        QVERIFY(std::fabs(ours[i] - glibc[i]) < 0.5);
    }
}

// The processes procfs shows and their threads, against the test's own
// count of them (processes come and go meanwhile: a margin).
void TestKyHostFiles::tasksAndThreads()
{
    qint64 processes = 0, threads = 0;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        entry.toUInt(&numeric);
        if (!numeric)
            continue;
        QByteArray stat;
        if (!readAll(QStringLiteral("/proc/%1/stat").arg(entry), &stat) || stat.isEmpty())
            continue;
        const QList<QByteArray> after = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (after.size() > 17) {
            ++processes;
            threads += after.at(17).toLongLong(); // num_threads, field 20
        }
    }
    QVERIFY(processes > 0);

    processor_set_name_t set = 0;
    kysys::processor_set_default(kysys::mach_host_self(), &set);
    processor_set_load_info info = {};
    mach_msg_type_number_t n = PROCESSOR_SET_LOAD_INFO_COUNT;
    QCOMPARE(kysys::processor_set_statistics(set, PROCESSOR_SET_LOAD_INFO,
                                             reinterpret_cast<processor_set_info_t>(&info), &n),
             KERN_SUCCESS);
    qInfo("%d tasks %d threads (the test's own count: %lld and %lld)", info.task_count, info.thread_count,
          processes, threads);
    const auto near = [](qint64 a, qint64 b) { return std::llabs(a - b) <= 20 + b / 10; };
    QVERIFY(near(info.task_count, processes));
    QVERIFY(near(info.thread_count, threads));
    QVERIFY(info.thread_count >= info.task_count);
}

QTEST_GUILESS_MAIN(TestKyHostFiles)
#include "tst_kyhostfiles.moc"
