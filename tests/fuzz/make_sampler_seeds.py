#!/usr/bin/env python3

# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

"""Writes the hand-made inputs of fuzz_sampler (its seeds and the kept
regressions that were written by hand rather than found by the fuzzer).

The encoding, read by fuzz_sampler.cpp:
  header byte (bit 0: unbounded counters, bit 1: no present list,
  bit 2 with bit 0: the first reading fails, bit 4: the last processor is
  present but offline at start, bits 5-7: which broken first stat),
  processor count - 1,
  per processor: a start-value selector (0: u8, 1: 2^32 - u16 - 1, 2: u32,
  3: u64, little-endian) and eight per-field offsets;
  then readings: an op byte (low nibble: the event, bits 4-5: how many
  fields the lines print, bit 6: descending order), the event's own bytes,
  and one mutation byte (plus its operand) per online processor.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "fixtures", "fuzz", "fuzz_sampler")

SMALL, JUMP, BACK, RESET, SET, NONE = 0, 3, 4, 5, 6, 7
TOGGLE, PRESENT, BAD_PRESENT, BAD_STAT, REPOINT, WHOLE, PREFILLED = 9, 10, 11, 12, 13, 14, 15


def start(selector=0, operand=b"\x05", offsets=bytes(range(1, 9))):
    return bytes([selector]) + operand + offsets


def machine(header, cpus, value=None):
    return bytes([header, cpus - 1]) + b"".join(value or start() for _ in range(cpus))


# online: how many processors are online once the event has happened.
def reading(op, extra=b"", muts=None, online=4):
    return bytes([op]) + extra + (muts if muts is not None else bytes([SMALL]) * online)


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    write("seed-steady", machine(0, 4) + b"".join(reading(0) for _ in range(20)))
    write("seed-wrap", machine(0, 2, start(1, struct.pack("<H", 300)))
          + b"".join(reading(1, online=2) for _ in range(30)))

    s = machine(0, 4)
    s += reading(0)
    s += reading(TOGGLE, b"\x02", online=3)            # cpu2 goes offline
    s += reading(0, online=3)
    s += reading(TOGGLE, b"\x02")                      # and comes back
    s += reading(0)
    s += reading(PRESENT, bytes([2, 0, 7, 1, 3]))      # present: 0-7,9-12
    s += reading(BAD_STAT)
    s += reading(0, muts=bytes([BACK, 0x10, 0, RESET, NONE, NONE]))
    s += reading(REPOINT)
    s += reading(WHOLE)
    s += reading(PREFILLED, b"\x02")
    s += reading(BAD_PRESENT, b"\x03")
    s += reading(0x20)                                 # seven-field lines
    s += reading(0x70)                                 # four-field lines, descending
    write("seed-hotplug", s)

    # No present list: the count comes from the stat file.
    s = machine(2, 3)
    s += reading(0, online=3) + reading(TOGGLE, b"\x01", online=2) + reading(0, online=2)
    s += reading(TOGGLE, b"\x01", online=3) + reading(0, online=3)
    write("seed-nopresent", s)

    s = machine(1, 2, start(3, struct.pack("<Q", 0xFFFFFFFFFFFFFFF0)))
    s += reading(0, muts=bytes([JUMP]) + struct.pack("<I", 0xFFFFFFF0) + bytes([SET])
                 + struct.pack("<Q", 1 << 40), online=2)
    s += reading(0, online=2) * 5
    write("seed-unbounded", s)

    # Without a present list, the highest processor going offline must keep
    # its slot: the count is the highest ever seen.
    s = machine(2, 3)
    s += reading(0, online=3) + reading(TOGGLE, b"\x02", online=2) + reading(0, online=2)
    write("regression-offline-top-cpu-without-present", s)

    # A processor present but offline at start that comes online with
    # counters near 2^32 must not put its lifetime ticks into one interval.
    s = machine(0x10, 2)                                # present 0-1, cpu1 offline
    s += reading(0, online=1)
    s += reading(TOGGLE, b"\x01" + start(1, struct.pack("<H", 10), bytes(8)),
                 muts=bytes([NONE, NONE]))
    write("regression-newcomer-lifetime-ticks", s)

    # The present list grows (a processor hot-added, still offline) while
    # /proc/stat lists the same processors: the count keeps to the list as
    # last taken until a processor comes online, then follows it.
    s = machine(0, 2)
    s += reading(0, online=2)
    s += reading(PRESENT, bytes([0, 0, 5]), online=2)  # present: 0-5
    s += reading(0, online=2)
    s += reading(TOGGLE, b"\x02" + start(), online=3)  # cpu2 comes online
    s += reading(0, online=3)
    write("regression-present-grows-alone", s)


if __name__ == "__main__":
    main()
