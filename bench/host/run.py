#!/usr/bin/env python3

# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

"""Whole-process CPU cost per one-second refresh, side by side with mpstat.

Every program runs twice in each repetition: for 1 refresh and for K+1.
The cost per refresh is (CPU over K+1 - CPU over 1) / K, with CPU the
child's user + system time from wait4(), so start-up and exit cancel out.
All programs of one repetition run at the same time, so they share the
machine's state; each figure is also given as a ratio to mpstat's figure
of the same repetition. Medians over the repetitions come last.

The Qt 6 and Qt 5 builds are made here (Release, benchmarks and tests
off) unless --qt6 / --qt5 name existing build directories.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))


def build(directory, qt_major):
    subprocess.run(['cmake', '-S', ROOT, '-B', directory, '-DCMAKE_BUILD_TYPE=Release',
                    '-DQT_MAJOR_VERSION=%d' % qt_major, '-DKY_BUILD_TESTS=OFF'],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(['cmake', '--build', directory, '-j', '4', '--target', 'kycpuusage-host',
                    'kycpuusage-demo'], check=True, stdout=subprocess.DEVNULL)


def programs(qt6, qt5, scratch):
    host6 = os.path.join(qt6, 'bench', 'host', 'kycpuusage-host')
    host5 = os.path.join(qt5, 'bench', 'host', 'kycpuusage-host')
    demo = os.path.join(qt6, 'examples', 'demo', 'kycpuusage-demo')
    shot = os.path.join(scratch, 'demo.png')
    return [
        ('mpstat -P ALL 1', lambda n: ['mpstat', '-P', 'ALL', '1', str(n)]),
        ('demo (offscreen), Qt 6', lambda n: [demo, '--screenshot', shot, '--after', str(n)]),
        ('panel only, Qt 6', lambda n: [host6, 'panel', str(n)]),
        ('panel only, Qt 5', lambda n: [host5, 'panel', str(n)]),
        ('panel hidden, Qt 6', lambda n: [host6, 'hidden', str(n)]),
        ('CpuMeter only (QML), Qt 6', lambda n: [host6, 'qml', str(n)]),
        ('CpuMeter only (QML), Qt 5', lambda n: [host5, 'qml', str(n)]),
        ('CpuMeter running:false, Qt 6', lambda n: [host6, 'qml-stopped', str(n)]),
        ('bare 1 s Qt timer, Qt 6', lambda n: [host6, 'bare', str(n)]),
    ]


def cpu_seconds(usage):
    return usage.ru_utime + usage.ru_stime


def one_repetition(progs, k, env):
    running = []
    for name, argv in progs:
        for n in (1, k + 1):
            p = subprocess.Popen(argv(n), env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
            running.append((name, n, p))
    cpu = {}
    for name, n, p in running:
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
        if p.returncode != 0:
            sys.exit('%s (%d refreshes) failed with %d' % (name, n, p.returncode))
        cpu[(name, n)] = cpu_seconds(usage)
    return {name: 1000.0 * (cpu[(name, k + 1)] - cpu[(name, 1)]) / k for name, _ in progs}


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--qt6', help='an existing Qt 6 build directory')
    ap.add_argument('--qt5', help='an existing Qt 5 build directory')
    ap.add_argument('-k', '--refreshes', type=int, default=60, help='K (default 60)')
    ap.add_argument('-r', '--repetitions', type=int, default=5, help='default 5')
    ap.add_argument('--only', action='append', default=[], metavar='TEXT',
                    help='run only the programs whose name contains TEXT (mpstat always runs)')
    args = ap.parse_args()
    if shutil.which('mpstat') is None:
        sys.exit('mpstat not found (Debian package sysstat)')

    scratch = tempfile.mkdtemp(prefix='kyhost-')
    try:
        qt6 = args.qt6 or os.path.join(scratch, 'qt6')
        qt5 = args.qt5 or os.path.join(scratch, 'qt5')
        if not args.qt6:
            build(qt6, 6)
        if not args.qt5:
            build(qt5, 5)
        env = dict(os.environ, QT_QPA_PLATFORM='offscreen', QT_SCALE_FACTOR='1', LC_ALL='C')
        progs = programs(qt6, qt5, scratch)
        if args.only:
            progs = progs[:1] + [p for p in progs[1:] if any(t in p[0] for t in args.only)]
        names = [name for name, _ in progs]
        print('%d processors; ms of CPU per refresh = (CPU over %d refreshes - CPU over 1) / %d'
              % (os.cpu_count(), args.refreshes + 1, args.refreshes))
        runs = []
        for r in range(args.repetitions):
            runs.append(one_repetition(progs, args.refreshes, env))
            print('repetition %d: %s' % (r + 1, '  '.join('%.3f' % runs[-1][n] for n in names)),
                  flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    base = names[0]
    width = max(len(n) for n in names)
    print()
    print('%-*s  %10s  %12s  %s' % (width, 'program', 'median ms', 'median x mpstat',
                                    'per repetition ms (x mpstat)'))
    for n in names:
        ms = [run[n] for run in runs]
        ratios = [run[n] / run[base] for run in runs]
        print('%-*s  %10.3f  %15.2f  %s' % (width, n, statistics.median(ms), statistics.median(ratios),
                                            ' '.join('%.3f(%.2f)' % (m, q) for m, q in zip(ms, ratios))))


if __name__ == '__main__':
    main()
