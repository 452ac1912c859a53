// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Shared pieces of the fuzz targets: a failing check that works the same
// under libFuzzer and under the replay driver, a byte reader for decoding
// structured inputs, and a private scratch tree that the system-query layer
// is pointed at.
#ifndef KYFUZZ_H
#define KYFUZZ_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// A property violation must stop the run so libFuzzer keeps the input; an
// assert would vanish in release builds.
#define KY_FUZZ_CHECK(cond)                                                                  \
    do {                                                                                     \
        if (!(cond)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property violated: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)

namespace kyfuzz {

// Takes values from the front of the input; once it runs dry every read
// yields 0, so any prefix of an input still decodes to something.
class ByteReader
{
public:
    ByteReader(const std::uint8_t *data, std::size_t len) : m_p(data), m_end(data + len) {}

    bool empty() const { return m_p >= m_end; }
    std::size_t remaining() const { return static_cast<std::size_t>(m_end - m_p); }

    std::uint8_t u8() { return m_p < m_end ? *m_p++ : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | (u8() << 8)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(u16()) | (static_cast<std::uint32_t>(u16()) << 16); }
    std::uint64_t u64() { return static_cast<std::uint64_t>(u32()) | (static_cast<std::uint64_t>(u32()) << 32); }

private:
    const std::uint8_t *m_p;
    const std::uint8_t *m_end;
};

// A proc/ and sys/ tree in a fresh mkdtemp directory (mode 0700) under
// $TMPDIR, else /dev/shm (fast, no disk writes), else /tmp. One per
// process, removed at exit.
class ScratchTree
{
public:
    static ScratchTree &instance();

    const std::string &procRoot() const { return m_proc; }
    const std::string &sysRoot() const { return m_sys; }
    std::string cpuDir() const { return m_sys + "/devices/system/cpu"; }

    // Points the library at the tree, dropping what it remembered.
    void use() const;

    // Rewrites a file in place (same inode, as the kernel's files behave),
    // creating it and its directories when needed.
    void write(const std::string &path, const void *data, std::size_t len) const;
    void write(const std::string &path, const std::string &text) const { write(path, text.data(), text.size()); }
    void remove(const std::string &path) const;
    void makeDir(const std::string &path) const;
    void removeTree(const std::string &path) const;

private:
    ScratchTree();
    std::string m_root;
    std::string m_proc;
    std::string m_sys;
};

} // namespace kyfuzz

#endif // KYFUZZ_H
