// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// A throw-away machine for tests: a procfs and sysfs tree in a temporary
// directory that the library is pointed at. Files are rewritten in place
// (same inode), as the kernel's are, because the library may keep them open.
#ifndef KYFIXTUREMACHINE_H
#define KYFIXTUREMACHINE_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <QtGlobal>

#include <cstdint>

#include "kysystemroots.h"

class KyFixtureMachine
{
public:
    // One processor's /proc/stat fields: user nice system idle iowait irq
    // softirq steal (guest fields are written as 0).
    struct Cpu {
        int number;
        quint64 user, nice, system, idle, iowait, irq, softirq, steal;
    };

    KyFixtureMachine()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("proc"));
        QDir(m_dir.path()).mkpath(QStringLiteral("sys/devices/system/cpu"));
    }
    ~KyFixtureMachine() { KySetSystemRoots(nullptr, nullptr); }

    KyFixtureMachine(const KyFixtureMachine &) = delete;
    KyFixtureMachine &operator=(const KyFixtureMachine &) = delete;

    QString root() const { return m_dir.path(); }
    QString procRoot() const { return m_dir.path() + QStringLiteral("/proc"); }
    QString sysRoot() const { return m_dir.path() + QStringLiteral("/sys"); }

    // Points the library at this tree (and drops what it remembered).
    void use() const
    {
        KySetSystemRoots(QFile::encodeName(procRoot()).constData(),
                         QFile::encodeName(sysRoot()).constData());
    }

    // Writes (or with remove, deletes) a file below the root, e.g.
    // "proc/loadavg" or "sys/devices/system/cpu/present".
    void write(const QString &relative, const QByteArray &content) const
    {
        const QString path = m_dir.path() + QLatin1Char('/') + relative;
        QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
        QFile f(path);
        if (!f.open(QIODevice::ReadWrite))
            qFatal("cannot write fixture %s", qPrintable(path));
        f.resize(0);
        f.write(content);
    }
#ifdef KY_FIXTURES_DIR
    // Writes a committed fixture file (its path under tests/fixtures, e.g.
    // "stats/seq-wrap/stat.1") to a file below the root.
    void writeFixture(const QString &fixture, const QString &relative) const
    {
        QFile f(QStringLiteral(KY_FIXTURES_DIR "/") + fixture);
        if (!f.open(QIODevice::ReadOnly))
            qFatal("missing fixture %s", qPrintable(f.fileName()));
        write(relative, f.readAll());
    }
#endif
    void remove(const QString &relative) const { QFile::remove(m_dir.path() + QLatin1Char('/') + relative); }

    // A /proc/stat with an aggregate line and one line per given processor.
    static QByteArray statText(const QList<Cpu> &cpus)
    {
        quint64 sum[8] = {};
        QByteArray lines;
        for (const Cpu &c : cpus) {
            const quint64 v[8] = {c.user, c.nice, c.system, c.idle, c.iowait, c.irq, c.softirq, c.steal};
            lines += "cpu" + QByteArray::number(c.number);
            for (int i = 0; i < 8; ++i) {
                lines += ' ' + QByteArray::number(v[i]);
                sum[i] += v[i];
            }
            lines += " 0 0\n";
        }
        QByteArray all = "cpu ";
        for (quint64 s : sum)
            all += ' ' + QByteArray::number(s);
        all += " 0 0\n";
        return all + lines + "intr 0\nctxt 0\nbtime 0\nprocesses 1\nprocs_running 1\nprocs_blocked 0\n";
    }
    void setStat(const QList<Cpu> &cpus) const { write(QStringLiteral("proc/stat"), statText(cpus)); }

    // Processors with only user/system/idle/nice ticks, numbered 0..n-1.
    static QList<Cpu> simpleCpus(const QList<QList<quint64>> &usiN)
    {
        QList<Cpu> out;
        int n = 0;
        for (const QList<quint64> &t : usiN)
            out.append(Cpu{n++, t.value(0), t.value(3), t.value(1), t.value(2), 0, 0, 0, 0});
        return out;
    }

    // Advances each processor of cpus by "user/system/idle/nice" ticks;
    // processors are separated by blanks, e.g. "30/10/60/0 0/0/0/0". An "x"
    // leaves that processor out of /proc/stat (its counters stand still),
    // a "-" leaves it and all after it out. A first word "present=<list>"
    // writes sysfs' present list first. Returns the lines for setStat().
    QList<Cpu> advance(QList<Cpu> &cpus, const QString &step) const
    {
        QStringList parts = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!parts.isEmpty() && parts.first().startsWith(QLatin1String("present=")))
            setPresent(parts.takeFirst().mid(8).toLatin1());
        QList<Cpu> listed;
        for (int i = 0; i < cpus.size(); ++i) {
            const QString part = parts.value(i);
            if (part == QLatin1String("-"))
                break;
            if (part == QLatin1String("x"))
                continue;
            const QStringList t = part.split(QLatin1Char('/'));
            cpus[i].user += t.value(0).toULongLong();
            cpus[i].system += t.value(1).toULongLong();
            cpus[i].idle += t.value(2).toULongLong();
            cpus[i].nice += t.value(3).toULongLong();
            listed.append(cpus[i]);
        }
        return listed;
    }

    void setPresent(const QByteArray &list) const
    {
        write(QStringLiteral("sys/devices/system/cpu/present"), list + '\n');
    }

    // The small, equal counters of a plain machine's n processors.
    static QList<Cpu> plainCpus(int n)
    {
        QList<Cpu> cpus;
        for (int i = 0; i < n; ++i)
            cpus.append(Cpu{i, 100, 0, 100, 1000, 0, 0, 0, 0});
        return cpus;
    }

    // A plain machine of n processors with small, equal counters.
    void makeMachine(int n) const
    {
        setStat(plainCpus(n));
        setPresent(n == 1 ? QByteArray("0") : "0-" + QByteArray::number(n - 1));
        write(QStringLiteral("proc/loadavg"), "0.50 1.25 2.00 1/100 4242\n");
        write(QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/base_frequency"), "2000000\n");
    }

    // A process's proc/<pid>/stat: its name, user ticks, start time and the
    // processor it last ran on; one thread, 52 fields as the kernel writes.
    void writeTask(int pid, const QByteArray &name, quint64 ticks, int cpu, quint64 start = 1) const
    {
        QVector<QByteArray> fields(50, QByteArray("0")); // fields 3 to 52
        fields[0] = "S";
        fields[11] = QByteArray::number(ticks); // 14: utime
        fields[17] = "1"; // 20: num_threads
        fields[19] = QByteArray::number(start); // 22: starttime
        fields[36] = QByteArray::number(cpu); // 39: processor
        QByteArray line = QByteArray::number(pid) + " (" + name + ")";
        for (const QByteArray &f : fields)
            line += ' ' + f;
        write(QStringLiteral("proc/%1/stat").arg(pid), line + '\n');
    }
    // The tasks of the busy-task tests: make, cc1plus and sshd on cpu1 with
    // the ticks given, and one on cpu0 that never runs.
    void writeBusyTasks(quint64 make, quint64 cc, quint64 sshd) const
    {
        writeTask(100, "make", make, 1);
        writeTask(200, "cc1plus", cc, 1);
        writeTask(300, "sshd", sshd, 1);
        writeTask(400, "idle", 50, 0);
    }
    // One interval of the busy-task tests, written: cpu0 idles and cpu1 is
    // busy (90 ticks user, 10 system) for 100 ticks, the others stand still.
    void tickBusyTasksCpus(QList<Cpu> &cpus) const
    {
        cpus[0].idle += 100;
        cpus[1].user += 90;
        cpus[1].system += 10;
        setStat(cpus);
    }
    // A coretemp chip of one package whose "Core i" sensor reads
    // milliCelsius[i], processor i sitting on core i.
    void writeCoretemp(const QList<int> &milliCelsius) const
    {
        const QString chip = QStringLiteral("sys/class/hwmon/hwmon0/");
        write(chip + QStringLiteral("name"), "coretemp\n");
        write(chip + QStringLiteral("temp1_label"), "Package id 0\n");
        write(chip + QStringLiteral("temp1_input"), "50000\n");
        for (int i = 0; i < milliCelsius.size(); ++i) {
            write(chip + QStringLiteral("temp%1_label").arg(i + 2), "Core " + QByteArray::number(i) + '\n');
            write(chip + QStringLiteral("temp%1_input").arg(i + 2), QByteArray::number(milliCelsius[i]) + '\n');
            const QString topology = QStringLiteral("sys/devices/system/cpu/cpu%1/topology/").arg(i);
            write(topology + QStringLiteral("physical_package_id"), "0\n");
            write(topology + QStringLiteral("core_id"), QByteArray::number(i) + '\n');
        }
    }

private:
    QTemporaryDir m_dir;
};

#endif // KYFIXTUREMACHINE_H
