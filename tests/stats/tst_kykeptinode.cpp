// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// A kept file that was unlinked while its inode number went to the file
// now at its path. A local file system cannot do that while the kept
// descriptor holds the old inode, but one that makes its numbers up (FUSE,
// network mounts) can; this suite stands in for one by giving stat() of
// the path the held file's number. It replaces stat() for the whole test
// binary, so it runs on its own.
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "kykernelfile_p.h"

namespace {

struct Forgery {
    std::atomic<bool> on{false};
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
} g_forgery;

} // namespace

extern "C" int stat(const char *path, struct stat *st)
{
    using Real = int (*)(const char *, struct stat *);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "stat"));
    const int r = real(path, st);
    if (r == 0 && g_forgery.on.load() && g_forgery.path == path) {
        st->st_dev = g_forgery.dev;
        st->st_ino = g_forgery.ino;
    }
    return r;
}

class TestKyKeptInode : public QObject
{
    Q_OBJECT

private slots:
    void reusedInodeNumberIsOpenedAfresh();
};

void TestKyKeptInode::reusedInodeNumberIsOpenedAfresh()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = QFile::encodeName(dir.path()).toStdString() + "/loadavg";
    const auto writeFile = [&path](const char *text) {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::WriteOnly) && f.write(text) == qint64(std::strlen(text));
    };
    QVERIFY(writeFile("old\n"));

    kysys::KeptFile file;
    file.setPath(path);
    std::vector<char> buf;
    QCOMPARE(file.read(buf), 4L);
    struct stat held;
    QVERIFY(::lstat(path.c_str(), &held) == 0);

    QVERIFY(::unlink(path.c_str()) == 0);
    QVERIFY(writeFile("new file\n"));
    g_forgery.path = path;
    g_forgery.dev = held.st_dev;
    g_forgery.ino = held.st_ino;
    g_forgery.on = true;
    struct stat now;
    QVERIFY(::stat(path.c_str(), &now) == 0 && now.st_ino == held.st_ino); // the stand-in works

    const long n = file.read(buf);
    g_forgery.on = false;
    QCOMPARE(QByteArray(buf.data(), int(n > 0 ? n : 0)), QByteArray("new file\n"));
}

QTEST_GUILESS_MAIN(TestKyKeptInode)
#include "tst_kykeptinode.moc"
