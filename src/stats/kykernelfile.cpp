// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Opening and reading kernel files under the hostile-file rules, the kept
// descriptors, and the roots everything is read from.
#include "kykernelfile_p.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <new>
#include <set>

#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <linux/openat2.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kysys {

namespace {

constexpr long kProcSuperMagic = 0x9fa0;
constexpr long kSysfsMagic = 0x62656572;

const char kDefaultProcRoot[] = "/proc";
const char kDefaultSysRoot[] = "/sys";

// Every root ever set, never freed: KyProcRoot() and KySysRoot() hand out
// pointers into it, and a host that saves one, sets other roots and later
// restores the saved one must not read freed memory. One entry per distinct
// text, so a host that switches back and forth does not grow it.
struct RootStore {
    std::mutex mutex;
    std::set<std::string> interned;
    std::atomic<const char *> proc{kDefaultProcRoot};
    std::atomic<const char *> sys{kDefaultSysRoot};

    const char *intern(const char *root, const char *fallback)
    {
        if (!root || !*root)
            return fallback;
        return interned.insert(root).first->c_str();
    }
};

RootStore &roots()
{
    static RootStore *const store = new RootStore;
    return *store;
}

// Changes to this process's mount table, counted. /proc/self/mountinfo
// flags POLLPRI on a descriptor once for every batch of mounts and unmounts
// since that descriptor was last polled, so a poll with no timeout tells
// whether anything was mounted or unmounted since the previous one.
class MountWatch
{
public:
    MountWatch()
    {
        pthread_atfork(&MountWatch::beforeFork, &MountWatch::afterForkInParent,
                       &MountWatch::afterForkInChild);
    }

    // The number of changes seen so far (polling first), or -1 when the
    // mount table cannot be watched here.
    long long generation()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_fd == kNotOpened)
            open();
        if (m_fd < 0)
            return -1;
        pollfd p = { m_fd, POLLPRI, 0 };
        int n;
        do {
            n = ::poll(&p, 1, 0);
        } while (n < 0 && errno == EINTR);
        if (n < 0 || (p.revents & POLLNVAL))
            return -1;
        if (p.revents & (POLLERR | POLLPRI))
            ++m_generation;
        return m_generation;
    }

private:
    static constexpr int kNotOpened = -2;

    void open()
    {
        // The real procfs, whatever the roots: only its mountinfo reports
        // the changes.
        m_fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct statfs fs;
        if (m_fd >= 0 && (::fstatfs(m_fd, &fs) != 0 || static_cast<long>(fs.f_type) != kProcSuperMagic)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    // A forked child shares the parent's open descriptor, and its polls
    // would take the parent's news: it opens one of its own, and counts the
    // fork as a change, since it cannot tell what it missed. The watch is
    // locked across the fork, so the child never inherits it mid-poll.
    static void beforeFork();
    static void afterForkInParent();
    static void afterForkInChild();

    std::mutex m_mutex;
    int m_fd = kNotOpened;
    long long m_generation = 0;
};

MountWatch &mountWatch()
{
    static MountWatch *const watch = new MountWatch;
    return *watch;
}

void MountWatch::beforeFork()
{
    mountWatch().m_mutex.lock();
}

void MountWatch::afterForkInParent()
{
    mountWatch().m_mutex.unlock();
}

void MountWatch::afterForkInChild()
{
    MountWatch &w = mountWatch();
    if (w.m_fd >= 0)
        ::close(w.m_fd);
    w.m_fd = kNotOpened;
    ++w.m_generation;
    w.m_mutex.unlock();
}

// Whether the file at path (open as fd, on procfs) is a direct entry of a
// procfs mount's root reached without symbolic links: "/proc/stat", not
// "/proc/self/stat" or "/proc/1/stat". Such entries are made once by the
// kernel and are never renamed or replaced, so what stands at the path can
// change only by a mount or an unmount, which MountWatch sees. (A process
// entry goes away with its process and a link may be retargeted at any
// time; those paths are stat'ed on every reading.)
bool isProcRootEntry(const std::string &path, const struct stat &file)
{
    if (path.empty() || path[0] != '/')
        return false;
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved) || path != resolved)
        return false;
    const std::string::size_type slash = path.rfind('/');
    const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    struct stat dir;
    // The root directory of every procfs mount is inode 1.
    return ::stat(parent.c_str(), &dir) == 0 && S_ISDIR(dir.st_mode) && dir.st_ino == 1
        && dir.st_dev == file.st_dev;
}

} // namespace

const char *currentRoot(Root root)
{
    RootStore &s = roots();
    return (root == Root::Proc ? s.proc : s.sys).load(std::memory_order_acquire);
}

void setCurrentRoots(const char *procRoot, const char *sysRoot)
{
    RootStore &s = roots();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.proc.store(s.intern(procRoot, kDefaultProcRoot), std::memory_order_release);
    s.sys.store(s.intern(sysRoot, kDefaultSysRoot), std::memory_order_release);
}

int openKernelFileAt(int dirfd, const char *path, struct stat *st)
{
    // A stat before the open keeps a FIFO or a device from being opened at
    // all (opening some devices has effects of their own); O_NONBLOCK
    // covers one swapped in between, and the fstat after refuses it.
    struct stat before;
    if (::fstatat(dirfd, path, &before, 0) != 0)
        return -1;
    if (!S_ISREG(before.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    const int fd = ::openat(dirfd, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat after;
    if (::fstat(fd, &after) != 0 || !S_ISREG(after.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    if (st)
        *st = after;
    return fd;
}

long readWholeAt0(int fd, std::vector<char> &buf, std::size_t cap)
{
    // One byte past the cap tells a file of exactly cap bytes from a longer
    // one, and nothing beyond that is ever allocated.
    const std::size_t limit = cap + 1;
    try {
        if (buf.size() > limit)
            buf.resize(limit);
        else if (buf.size() < 4096)
            buf.resize(limit < 4096 ? limit : 4096);
        std::size_t total = 0;
        for (;;) {
            if (total == buf.size()) {
                if (buf.size() >= limit) {
                    std::vector<char>().swap(buf);
                    errno = EFBIG;
                    return -1;
                }
                buf.resize(buf.size() > limit / 2 ? limit : buf.size() * 2);
            }
            const std::size_t room = buf.size() - total;
            const ssize_t n = ::pread(fd, buf.data() + total, room, static_cast<off_t>(total));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return -1;
            }
            // Only a read of nothing is the end: procfs hands out a
            // record-based file (/proc/cpuinfo) a few records per read,
            // however much room is left.
            if (n == 0)
                return static_cast<long>(total);
            total += static_cast<std::size_t>(n);
        }
    } catch (const std::bad_alloc &) {
        std::vector<char>().swap(buf);
        errno = ENOMEM;
        return -1;
    }
}

bool onProcfs(int dirfd)
{
    struct statfs fs;
    return ::fstatfs(dirfd, &fs) == 0 && static_cast<long>(fs.f_type) == kProcSuperMagic;
}

int openKernelFileBelow(int dirfd, bool procfs, const char *path)
{
    // Cleared once the kernel turned openat2 down for good.
    static std::atomic<bool> haveOpenat2{true};
    if (procfs && haveOpenat2.load(std::memory_order_relaxed)) {
        struct open_how how = {};
        how.flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS;
        const long fd = ::syscall(SYS_openat2, dirfd, path, &how, sizeof how);
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
            return static_cast<int>(fd);
        haveOpenat2.store(false, std::memory_order_relaxed);
    }
    return openKernelFileAt(dirfd, path);
}

long readLineFileAt0(int fd, std::vector<char> &buf, std::size_t cap)
{
    ssize_t n = -1;
    try {
        if (buf.size() < cap + 1)
            buf.resize(cap + 1);
        do
            n = ::pread(fd, buf.data(), cap + 1, 0);
        while (n < 0 && errno == EINTR);
    } catch (const std::bad_alloc &) {
        std::vector<char>().swap(buf);
        errno = ENOMEM;
        return -1;
    }
    if (n < 0)
        return -1;
    if (n == 0 || (static_cast<std::size_t>(n) <= cap && buf[static_cast<std::size_t>(n) - 1] == '\n'))
        return static_cast<long>(n);
    return readWholeAt0(fd, buf, cap);
}

long readFileOnce(const std::string &path, std::vector<char> &buf, std::size_t cap)
{
    const int fd = openKernelFileAt(AT_FDCWD, path.c_str());
    if (fd < 0)
        return -1;
    const long n = readWholeAt0(fd, buf, cap);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return n;
}

bool readKernelFile(Root root, const std::string &relativePath, std::string &out)
{
    try {
        std::string path = currentRoot(root);
        if (relativePath.empty() || relativePath[0] != '/')
            path += '/';
        path += relativePath;
        std::vector<char> buf;
        const long n = readFileOnce(path, buf);
        if (n < 0)
            return false;
        out.assign(buf.data(), static_cast<std::size_t>(n));
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

void KeptFile::setPath(std::string path)
{
    close();
    m_path = std::move(path);
}

void KeptFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_watchMounts = false;
}

bool KeptFile::ensureOpen()
{
    // The mount table's count is taken before the path is looked at, so a
    // mount that comes after the look is counted as news next time.
    const long long mounts = (m_fd < 0 || m_watchMounts) ? mountWatch().generation() : -1;
    if (m_fd >= 0 && m_watchMounts && mounts >= 0 && mounts == m_mountsSeen)
        return true;

    // Otherwise one stat of the path per reading: the only way to notice
    // that the path now names another file.
    struct stat now;
    if (::stat(m_path.c_str(), &now) != 0) {
        close();
        return false;
    }
    if (m_fd >= 0 && (!S_ISREG(now.st_mode) || now.st_dev != m_dev || now.st_ino != m_ino))
        close();
    // A file deleted and made anew may get the old inode number back; the
    // one held is then unlinked. Kernel file systems never do that, so only
    // other trees pay for the check.
    struct stat held;
    if (m_fd >= 0 && !m_onKernelFs && (::fstat(m_fd, &held) != 0 || held.st_nlink == 0))
        close();
    if (m_fd < 0) {
        struct stat st;
        m_fd = openKernelFileAt(AT_FDCWD, m_path.c_str(), &st);
        if (m_fd < 0)
            return false;
        m_dev = st.st_dev;
        m_ino = st.st_ino;
        struct statfs fs;
        const long type = ::fstatfs(m_fd, &fs) == 0 ? static_cast<long>(fs.f_type) : 0;
        m_onKernelFs = type == kProcSuperMagic || type == kSysfsMagic;
        m_watchMounts = type == kProcSuperMagic && isProcRootEntry(m_path, st);
    }
    m_mountsSeen = mounts;
    return true;
}

long KeptFile::read(std::vector<char> &buf, std::size_t cap)
{
    if (!ensureOpen())
        return -1;
    const long n = readWholeAt0(m_fd, buf, cap);
    if (n < 0) {
        const int saved = errno;
        close(); // try afresh next time
        errno = saved;
    }
    return n;
}

long KeptFile::readStart(char *dst, std::size_t size)
{
    if (!ensureOpen())
        return -1;
    std::size_t total = 0;
    while (total < size) {
        const ssize_t n = ::pread(m_fd, dst + total, size - total, static_cast<off_t>(total));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int saved = errno;
            close();
            errno = saved;
            return -1;
        }
        if (n == 0)
            break; // the end, as in readWholeAt0
        total += static_cast<std::size_t>(n);
    }
    return static_cast<long>(total);
}

void forEachNumberedEntry(DIR *dir, const std::function<bool(const char *name)> &each)
{
    while (struct dirent *entry = ::readdir(dir)) {
        const char *const name = entry->d_name;
        bool digits = *name != '\0';
        for (const char *c = name; *c && digits; ++c)
            digits = *c >= '0' && *c <= '9';
        if (digits && !each(name))
            return;
    }
}

} // namespace kysys
