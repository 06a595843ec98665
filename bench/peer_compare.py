#!/usr/bin/env python3
"""Times `morvane --list` and `--extract --format ico` of one or two builds beside wrestool
(icoutils) on the same files: whole processes, their start included, one run of each command in
turn and the order turned each round (so that a drift of the machine's speed falls on all alike),
every extraction into a fresh folder in /dev/shm made before its clock starts. Prints the median
wall time of each and its ratio to wrestool's.

Usage: bench/peer_compare.py NEW_BUILD [OLD_BUILD] [--runs N]
  NEW_BUILD, OLD_BUILD  build folders holding app/morvane
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(ROOT, 'tests', 'fixtures')

# (label, the file, morvane's arguments, wrestool's arguments); {out} is the run's fresh folder.
ROWS = [
    ('--list icons120.dll', 'pe32/icons120.dll', ['--list'], ['-l', '-t14']),
    ('--list system300.dll', 'large/system300.dll', ['--list'], ['-l', '-t14']),
    ('--list large2000.dll', 'large/large2000.dll', ['--list'], ['-l', '-t14']),
    ('--extract --format ico icons120.dll', 'pe32/icons120.dll', ['--extract', '--format', 'ico', '--output', '{out}'],
     ['-x', '-t14', '-o', '{out}']),
    ('--extract --format ico system300.dll', 'large/system300.dll', ['--extract', '--format', 'ico', '--output', '{out}'],
     ['-x', '-t14', '-o', '{out}']),
]


def timed(command, out):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    command = [a.replace('{out}', out) for a in command]
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('new')
    parser.add_argument('old', nargs='?')
    parser.add_argument('--runs', type=int, default=41)
    options = parser.parse_args()
    if shutil.which('wrestool') is None:
        sys.exit('peer_compare: wrestool (icoutils) is not installed')
    builds = [('new', options.new)] + ([('old', options.old)] if options.old else [])
    for _, build in builds:
        if not os.access(os.path.join(build, 'app', 'morvane'), os.X_OK):
            sys.exit('peer_compare: %s has no app/morvane' % build)
    scratch = tempfile.mkdtemp(prefix='morvane-peers-', dir='/dev/shm' if os.path.isdir('/dev/shm') else None)
    try:
        head = '| command | wrestool |' + ''.join(' %s | %s / wrestool |' % (n, n) for n, _ in builds)
        print(head)
        print('|---' * (2 + 2 * len(builds)) + '|')
        for label, name, ours, theirs in ROWS:
            path = os.path.join(FIXTURES, name)
            commands = [('wrestool', ['wrestool'] + theirs + [path])]
            commands += [(n, [os.path.join(b, 'app', 'morvane')] + ours + [path]) for n, b in builds]
            times = {n: [] for n, _ in commands}
            for i in range(options.runs):
                for n, command in (commands if i % 2 == 0 else commands[::-1]):
                    times[n].append(timed(command, os.path.join(scratch, n)))
            peer = statistics.median(times['wrestool'])
            row = '| `%s` | %.3f ms |' % (label, peer * 1e3)
            for n, _ in builds:
                median = statistics.median(times[n])
                row += ' %.3f ms | %.2f |' % (median * 1e3, median / peer)
            print(row, flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == '__main__':
    main()
