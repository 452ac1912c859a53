// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The arithmetic and text of the busiest tasks on a processor.
#include "kybusytasksmath_p.h"

#include <algorithm>
#include <cmath>

namespace kysys {

// Turns raw tick counts into what a busiest-tasks summary shows. busiestTasks picks and orders the
// tasks of one processor, taskShare puts a task's ticks over the processor's, and busyTasksLine
// joins names and shares into one line, with sharePercent rounding each share. taskDisplayName
// makes a raw command name printable beforehand, since busyTasksLine appends names as they are.
// The functions share no state and do no I/O.
double taskShare(std::uint64_t ticks, std::uint64_t processorTicks)
{
    if (processorTicks == 0 || ticks == 0)
        return 0.0;
    if (ticks >= processorTicks)
        return 1.0;
    return double(ticks) / double(processorTicks);
}

std::vector<TaskTicks> busiestTasks(std::vector<TaskTicks> tasks, std::size_t n)
{
    // Idle tasks go first, so the result may hold fewer than n tasks, or none.
    tasks.erase(std::remove_if(tasks.begin(), tasks.end(), [](const TaskTicks &t) { return t.ticks == 0; }),
                tasks.end());
    const auto before = [](const TaskTicks &a, const TaskTicks &b) {
        return a.ticks != b.ticks ? a.ticks > b.ticks : a.pid < b.pid;
    };
    if (tasks.size() > n) {
        // partial_sort puts only the first n in order and leaves the rest unspecified, which is
        // why the tail is cut off next.
        std::partial_sort(tasks.begin(), tasks.begin() + std::ptrdiff_t(n), tasks.end(), before);
        tasks.resize(n);
    } else {
        std::sort(tasks.begin(), tasks.end(), before);
    }
    return tasks;
}

int sharePercent(double share)
{
    if (!(share > 0.0)) // 0, negative or NaN
        return 0;
    if (share >= 1.0)
        return 100;
    // Adding 0.5 before floor rounds to nearest: 0.625 gives 63, while 0.004 gives 0 and is lifted
    // to 1.
    return std::max(1, int(std::floor(share * 100.0 + 0.5)));
}

std::string taskDisplayName(const char *bytes, std::size_t length)
{
    static const char kReplacement[] = "\xEF\xBF\xBD";
    const std::size_t n = std::min(length, kMaxTaskNameBytes);
    const auto *s = reinterpret_cast<const unsigned char *>(bytes);
    std::string out;
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x20 || c == 0x7F) {
            out += kReplacement;
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        // The length of the sequence c starts and the range of its second
        // byte, which rules out overlong forms, surrogates and code points
        // past U+10FFFF.
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        }
        // Counts the bytes of the sequence that fit so far; 0 means c cannot start one.
        std::size_t valid = len > 0 ? 1 : 0;
        while (valid > 0 && valid < len && i + valid < n) {
            const unsigned char d = s[i + valid];
            const unsigned char dlo = valid == 1 ? lo : 0x80, dhi = valid == 1 ? hi : 0xBF;
            if (d < dlo || d > dhi)
                break;
            ++valid;
        }
        if (len > 0 && valid == len) {
            out.append(bytes + i, len);
            i += len;
        } else if (len > 0 && i + valid == n && n < length) {
            // Stopping is right only when bytes were left out: a sequence unfinished at the name's
            // real end becomes U+FFFD below instead.
            break; // a sequence the limit cut
        } else {
            out += kReplacement;
            // The bytes that did fit share one replacement, and the byte that broke the sequence
            // is looked at afresh: E2 82 41 gives U+FFFD, then "A".
            i += std::max<std::size_t>(valid, 1);
        }
    }
    return out;
}

std::string busyTasksLine(const std::string &label, const std::vector<BusyTask> &tasks)
{
    std::string line;
    if (tasks.empty())
        return line;
    line = label;
    bool first = true;
    for (const BusyTask &t : tasks) {
        line += first ? " " : ", ";
        first = false;
        line += t.name;
        line += ' ';
        line += std::to_string(sharePercent(t.share));
        line += " %";
    }
    return line;
}

} // namespace kysys
