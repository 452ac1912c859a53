// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// A real child cgroup with a CPU quota, for tests run as root: v1
// directories (cpu, then cpuacct where it is apart) or one v2 directory,
// a busy child process in it, and this process too if asked. Torn down in
// that order: this process moved back where it was, the child killed and
// reaped, then the emptied directories removed.
#ifndef KYREALCGROUP_H
#define KYREALCGROUP_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

struct KyRealCgroup {
    QStringList dirs;
    bool v2 = false;
    pid_t child = -1;
    QStringList back; // where this process was, per directory

    ~KyRealCgroup()
    {
        for (int i = 0; i < back.size(); ++i)
            writeFile(back.at(i) + QStringLiteral("/cgroup.procs"), QByteArray::number(::getpid()));
        if (child > 0) {
            ::kill(child, SIGKILL);
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }
        for (auto it = dirs.crbegin(); it != dirs.crend(); ++it)
            QDir().rmdir(*it);
    }

    static bool writeFile(const QString &path, const QByteArray &text)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.flush();
    }

    // quotaUsec of CPU time in every 100 ms.
    bool make(const QString &name, int quotaUsec)
    {
        const QByteArray quota = QByteArray::number(quotaUsec);
        const QString v1cpu = QStringLiteral("/sys/fs/cgroup/cpu");
        if (QFile::exists(v1cpu + QStringLiteral("/cpu.cfs_quota_us"))) {
            QStringList roots{v1cpu};
            if (!QFile::exists(v1cpu + QStringLiteral("/cpuacct.usage")))
                roots << QStringLiteral("/sys/fs/cgroup/cpuacct");
            for (const QString &r : roots) {
                if (!QDir(r).mkdir(name))
                    return false;
                dirs << r + QLatin1Char('/') + name;
            }
            return writeFile(dirs.first() + QStringLiteral("/cpu.cfs_period_us"), "100000")
                && writeFile(dirs.first() + QStringLiteral("/cpu.cfs_quota_us"), quota);
        }
        const QString v2root = QStringLiteral("/sys/fs/cgroup");
        QFile controllers(v2root + QStringLiteral("/cgroup.controllers"));
        if (!controllers.open(QIODevice::ReadOnly) || !controllers.readAll().simplified().split(' ').contains("cpu")
            || !writeFile(v2root + QStringLiteral("/cgroup.subtree_control"), "+cpu") || !QDir(v2root).mkdir(name))
            return false;
        v2 = true;
        dirs << v2root + QLatin1Char('/') + name;
        return writeFile(dirs.first() + QStringLiteral("/cpu.max"), quota + " 100000");
    }

    // A child that spins until it is killed, moved into every directory.
    bool start()
    {
        child = ::fork();
        if (child == 0) {
            for (;;) {
            }
        }
        if (child < 0)
            return false;
        for (const QString &d : dirs) {
            if (!writeFile(d + QStringLiteral("/cgroup.procs"), QByteArray::number(child)))
                return false;
        }
        return true;
    }

    // Moves this process into every directory, noting where it was: the
    // line of /proc/self/cgroup whose hierarchy holds the directory's.
    bool enter()
    {
        QFile own(QStringLiteral("/proc/self/cgroup"));
        if (!own.open(QIODevice::ReadOnly))
            return false;
        const QList<QByteArray> lines = own.readAll().split('\n');
        for (const QString &d : dirs) {
            const QString mount = d.left(d.lastIndexOf(QLatin1Char('/')));
            const QByteArray controller = v2 ? QByteArray() : QFile::encodeName(mount.mid(mount.lastIndexOf(QLatin1Char('/')) + 1));
            QString was;
            for (const QByteArray &line : lines) {
                const QList<QByteArray> f = line.split(':');
                if (f.size() >= 3 && (v2 ? f.at(0) == "0" : f.at(1).split(',').contains(controller)))
                    was = mount + QString::fromLocal8Bit(line.mid(f.at(0).size() + f.at(1).size() + 2));
            }
            if (was.isEmpty() || !writeFile(d + QStringLiteral("/cgroup.procs"), QByteArray::number(::getpid())))
                return false;
            back << was;
        }
        return true;
    }
};

#endif // KYREALCGROUP_H
