// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Reading the kernel's text files safely: where they are (the roots), how a
// path may be opened, how much of it may be read, and descriptors kept open
// between readings. Internal: not installed, not exported.
//
// Every path is treated as possibly hostile (a fixture tree, a bind mount,
// a host that points the roots somewhere odd):
// - only a regular file is opened at all, and without blocking, so that a
//   FIFO, socket, device or directory fails at once instead of hanging the
//   caller (procfs and sysfs files are regular files);
// - nothing past kMaxKernelFileSize is read or allocated; a larger file is
//   a failed reading;
// - a kept descriptor is dropped as soon as its path names another file.
#ifndef KYKERNELFILE_P_H
#define KYKERNELFILE_P_H

#include <cstddef>
#include <dirent.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace kysys {

enum class Root { Proc, Sys };

// Reads the whole regular file at <root>/<relativePath> into out; false on
// any failure (missing, not a regular file, unreadable, over the size cap).
// Uses the roots in force (KySetSystemRoots); safe from any thread.
bool readKernelFile(Root root, const std::string &relativePath, std::string &out);

// The roots in force, never null; every root ever set stays allocated, so a
// pointer handed out never dangles.
const char *currentRoot(Root root);

// Puts procRoot and sysRoot in force (null or empty: /proc, /sys). Only the
// roots change here; the layer drops what it remembers itself.
void setCurrentRoots(const char *procRoot, const char *sysRoot);

// The largest kernel file the layer reads. The biggest real one is
// /proc/stat: on an 8192-processor machine with every counter at 20 digits
// its cpu lines come to about 1.8 MiB, and the "intr" line adds up to 21
// bytes per interrupt (some 200 000 interrupt sources would be another
// 4 MiB). 16 MiB leaves room above that and still bounds what a file that
// never ends (a device or an endless fixture) can cost.
constexpr std::size_t kMaxKernelFileSize = std::size_t(16) << 20;

// Opens path for reading if it is a regular file: non-blocking, close on
// exec, no controlling terminal. dirfd may be AT_FDCWD. -1 on failure.
// When st is given it receives the opened file's status.
int openKernelFileAt(int dirfd, const char *path, struct stat *st = nullptr);

// Reads the whole of fd from offset 0 into buf, growing it up to cap + 1
// bytes. Returns the length, or -1 with errno set (EFBIG above cap; on
// that failure buf is released, so a file that was too large costs nothing
// once it is gone). Reads until a read returns nothing: a short read is
// no end, since procfs hands out record-based files (/proc/cpuinfo) a few
// records per read. A warm reread of a text that fits the buffer is two
// system calls, the second one returning 0.
long readWholeAt0(int fd, std::vector<char> &buf, std::size_t cap = kMaxKernelFileSize);

// Whether the directory open at dirfd is on procfs itself, not on a tree
// that only looks like it.
bool onProcfs(int dirfd);

// Opens path below dirfd for reading by the rules above. Where dirfd is a
// directory on procfs (onProcfs), the kernel resolves path (openat2)
// without crossing a mount point, following a link or leaving dirfd: what
// opens is then one of that procfs's own entries, and procfs has no FIFOs,
// sockets or devices, so the stat before the open and the fstat after it
// are not needed (a directory fails at the read). Elsewhere, and where the
// kernel has no openat2 (before 5.6, or a filter refuses it), it is
// openKernelFileAt. -1 on failure.
int openKernelFileBelow(int dirfd, bool procfs, const char *path);

// Reads from offset 0 a procfs file that the kernel hands out whole to one
// read with room for it (a /proc/<pid>/stat line, not a record-based file
// such as /proc/cpuinfo): one read with room for cap + 1 bytes, and only
// when that read fills the room or does not end a line is the file read
// again as readWholeAt0 reads it. Results as readWholeAt0's for such a
// file, in one system call instead of two (on procfs the read that finds
// the end would make the text a second time).
long readLineFileAt0(int fd, std::vector<char> &buf, std::size_t cap);

// Opens, reads and closes path. Returns the length or -1.
long readFileOnce(const std::string &path, std::vector<char> &buf,
                  std::size_t cap = kMaxKernelFileSize);

// Calls each(name) for every entry of dir whose name is a decimal number
// (procfs's processes, or a process's threads), in directory order, until
// each returns false.
void forEachNumberedEntry(DIR *dir, const std::function<bool(const char *name)> &each);

// A file kept open and reread from offset 0 (procfs makes the text afresh on
// each such read). Each reading stats the path first: when the path is gone,
// is no regular file, or names another file than the one held (a symlink
// retargeted, a file renamed over it, a mount removed), the old descriptor is
// dropped and what stands there now is read. For a direct entry of procfs's
// root reached without links (/proc/stat, /proc/loadavg), which only a mount
// or an unmount can replace, the stat is made only after the process's
// mount table changed; a poll of /proc/self/mountinfo says whether it did.
// (A host that moves itself into another mount namespace or root directory
// after the first reading is not followed there.)
class KeptFile
{
public:
    KeptFile() = default;
    ~KeptFile() { close(); }
    KeptFile(const KeptFile &) = delete;
    KeptFile &operator=(const KeptFile &) = delete;

    void setPath(std::string path);
    const std::string &path() const { return m_path; }
    void close();

    // Returns the length read into buf, or -1 with errno set.
    long read(std::vector<char> &buf, std::size_t cap = kMaxKernelFileSize);

    // Reads at most size bytes from the start of the file into dst, for a
    // file whose start is all that counts, until size bytes or the end
    // (a read returning nothing). Returns the length or -1.
    long readStart(char *dst, std::size_t size);
    // Whether the open file is one whose path is looked at only when the
    // mount table changed (see above).
    bool watchesMounts() const { return m_fd >= 0 && m_watchMounts; }

private:
    bool ensureOpen();

    std::string m_path;
    int m_fd = -1;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
    bool m_onKernelFs = false; // procfs or sysfs, which never unlink a file
    bool m_watchMounts = false; // the path is stat'ed only after mounts changed
    long long m_mountsSeen = -1; // the mount table's count at the last look
};

} // namespace kysys

#endif // KYKERNELFILE_P_H
