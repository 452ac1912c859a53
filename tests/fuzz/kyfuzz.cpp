// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

#include "kyfuzz.h"

#include "kysystemroots.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kyfuzz {

namespace {

std::string scratchBase()
{
    const char *tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the tree would land in the root directory.
    if (tmp && *tmp)
        return tmp;
    if (::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return "/tmp";
}

void fail(const char *what, const std::string &path)
{
    // The reason comes from errno, so a caller holding a std::error_code has to copy it there
    // first, as makeDir does.
    std::fprintf(stderr, "fuzz scratch tree: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    std::abort();
}

// Borrows the instance's m_root, which stays valid during exit because the instance is never
// deleted.
std::string *g_rootToRemove = nullptr;

void removeScratch()
{
    if (!g_rootToRemove)
        return;
    KySetSystemRoots(nullptr, nullptr);
    // With an error code, remove_all reports failure without a filesystem exception, which would
    // terminate the process if it left an exit handler.
    std::error_code ec;
    std::filesystem::remove_all(*g_rootToRemove, ec);
}

} // namespace

ScratchTree &ScratchTree::instance()
{
    // Never destroyed: the exit handler that removes the tree needs it.
    static ScratchTree *const tree = new ScratchTree;
    return *tree;
}

ScratchTree::ScratchTree()
{
    // mkdtemp replaces the six X's in this buffer, so afterwards it holds the real directory name.
    std::string pattern = scratchBase() + "/kyfuzz-XXXXXX";
    if (!::mkdtemp(&pattern[0]))
        fail("mkdtemp", pattern);
    m_root = pattern;
    m_proc = m_root + "/proc";
    m_sys = m_root + "/sys";
    makeDir(m_proc);
    makeDir(cpuDir());
    g_rootToRemove = &m_root;
    std::atexit(removeScratch);
}

void ScratchTree::use() const
{
    KySetSystemRoots(m_proc.c_str(), m_sys.c_str());
}

void ScratchTree::makeDir(const std::string &path) const
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) {
        errno = ec.value();
        fail("mkdir", path);
    }
}

void ScratchTree::write(const std::string &path, const void *data, std::size_t len) const
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // Despite O_CREAT, ENOENT here means a missing parent directory, so create it and retry once.
    if (fd < 0 && errno == ENOENT) {
        makeDir(path.substr(0, path.rfind('/')));
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    }
    if (fd < 0)
        fail("open", path);
    // Without this, a shorter text keeps the old tail: "0\n" over "0-3\n" would read "0\n3\n".
    if (::ftruncate(fd, 0) != 0)
        fail("truncate", path);
    const char *p = static_cast<const char *>(data);
    std::size_t left = len;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("write", path);
        }
        // A write may be partial: if 4 of 10 bytes go out, the next pass sends the other 6.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

void ScratchTree::remove(const std::string &path) const
{
    // A file already absent is the wanted result, so callers may remove without checking.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        fail("unlink", path);
}

void ScratchTree::removeTree(const std::string &path) const
{
    // Errors are dropped here, unlike in remove, so a failed removal does not stop the run.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

} // namespace kyfuzz
