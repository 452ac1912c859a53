// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// A pread that hands out one line at a time (kyshortreads.h).
#include "kyshortreads.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>

namespace {

constexpr long kProcSuperMagic = 0x9fa0;
constexpr long kSysfsMagic = 0x62656572;

std::atomic<bool> &switchedOn()
{
    static std::atomic<bool> on{[] {
        const char *env = std::getenv("KY_SHORT_READS");
        return env && *env && std::strcmp(env, "0") != 0;
    }()};
    return on;
}

// What a read of n bytes into buf is cut to: up to and including its
// first newline, for a regular fixture file while short reads are on.
// The real kernel files are left as the kernel hands them out.
long shorten(int fd, const void *buf, long n)
{
    if (n <= 1 || !switchedOn().load(std::memory_order_relaxed))
        return n;
    struct stat st;
    struct statfs fs;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fstatfs(fd, &fs) != 0)
        return n;
    const long type = static_cast<long>(fs.f_type);
    if (type == kProcSuperMagic || type == kSysfsMagic)
        return n;
    const void *newline = std::memchr(buf, '\n', static_cast<std::size_t>(n));
    return newline ? static_cast<const char *>(newline) - static_cast<const char *>(buf) + 1 : n;
}

template <typename Fn>
Fn next(const char *name)
{
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

} // namespace

namespace kytest {

void setShortReads(bool on) { switchedOn().store(on); }
bool shortReads() { return switchedOn().load(); }

} // namespace kytest

// Every name a call to pread may be bound to: the plain one, the large-file
// one, and the checked ones a fortified build calls.
extern "C" {

ssize_t pread(int fd, void *buf, size_t count, off_t offset)
{
    using Fn = ssize_t (*)(int, void *, size_t, off_t);
    static const Fn real = next<Fn>("pread");
    return shorten(fd, buf, real(fd, buf, count, offset));
}

ssize_t pread64(int fd, void *buf, size_t count, off64_t offset)
{
    using Fn = ssize_t (*)(int, void *, size_t, off64_t);
    static const Fn real = next<Fn>("pread64");
    return shorten(fd, buf, real(fd, buf, count, offset));
}

ssize_t __pread_chk(int fd, void *buf, size_t count, off_t offset, size_t buflen)
{
    using Fn = ssize_t (*)(int, void *, size_t, off_t, size_t);
    static const Fn real = next<Fn>("__pread_chk");
    return shorten(fd, buf, real(fd, buf, count, offset, buflen));
}

ssize_t __pread64_chk(int fd, void *buf, size_t count, off64_t offset, size_t buflen)
{
    using Fn = ssize_t (*)(int, void *, size_t, off64_t, size_t);
    static const Fn real = next<Fn>("__pread64_chk");
    return shorten(fd, buf, real(fd, buf, count, offset, buflen));
}

} // extern "C"
