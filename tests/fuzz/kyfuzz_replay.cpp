// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Stands in for libFuzzer in ordinary builds: every file named on the
// command line, or found below a directory named there, goes once through
// the target, so the seed corpus and the kept crash inputs run as tests.
// --only=PREFIX and --skip=PREFIX select, by file name, among the files
// found in directories (files named outright always run).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace fs = std::filesystem;

static bool runFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An exactly sized heap copy, so a sanitizer build sees any read past
    // the end, as it would under libFuzzer.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size() ? bytes.size() : 1]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    LLVMFuzzerTestOneInput(copy.get(), bytes.size());
    return true;
}

static bool startsWith(const std::string &s, const std::string &prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

int main(int argc, char **argv)
{
    std::vector<fs::path> inputs;
    std::string only, skip;
    for (int i = 1; i < argc; ++i) {
        const std::string a(argv[i]);
        if (startsWith(a, "--only=")) {
            only = a.substr(7);
            continue;
        }
        if (startsWith(a, "--skip=")) {
            skip = a.substr(7);
            continue;
        }
        const fs::path arg(a);
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            for (fs::recursive_directory_iterator it(arg, ec), end; !ec && it != end; it.increment(ec)) {
                const std::string name = it->path().filename().string();
                if (!it->is_regular_file(ec) || startsWith(name, ".") || (!only.empty() && !startsWith(name, only)) ||
                    (!skip.empty() && startsWith(name, skip)))
                    continue;
                inputs.push_back(it->path());
            }
        } else if (fs::is_regular_file(arg, ec)) {
            inputs.push_back(arg);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    inputs.erase(std::unique(inputs.begin(), inputs.end()), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs found\n");
        return 1;
    }
    int failed = 0;
    for (const fs::path &p : inputs) {
        std::fprintf(stderr, "replaying %s\n", p.c_str());
        if (!runFile(p))
            ++failed;
    }
    std::fprintf(stderr, "%zu inputs replayed\n", inputs.size());
    return failed ? 1 : 0;
}
