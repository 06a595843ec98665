#!/usr/bin/env python3
"""Times the command line and the thumbnailer of two builds on the same commands, one run of each
in turn (A B, then B A, ...), so that a drift of the machine's speed falls on both alike. Every
run writes into a fresh output folder (or a fresh output name) made before its clock starts; the
figure is the median wall time of the whole process, its start included.

Usage: bench/compare_builds.py NEW_BUILD OLD_BUILD [--runs N] [--out FOLDER]
  NEW_BUILD, OLD_BUILD  build folders holding app/morvane and thumbnailer/morvane-thumbnailer
  --out                 where the outputs go (default: a fresh folder under /dev/shm, so that the
                        disk's own spread stays out of the figures; give a folder on a disk to
                        time the disk too)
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

# (label, arguments after `morvane`); {out} is the run's fresh output folder.
COMMANDS = [
    ('--list large2000.dll', ['--list', 'large/large2000.dll']),
    ('--list system300.dll', ['--list', 'large/system300.dll']),
    ('--list --json large2000.dll', ['--list', '--json', 'large/large2000.dll']),
    ('-x -f ico icons120.dll', ['--extract', '--format', 'ico', '--output', '{out}', 'pe32/icons120.dll']),
    ('-x -f ico --digits 4 large2000.dll', ['--extract', '--format', 'ico', '--digits', '4', '--output', '{out}', 'large/large2000.dll']),
    ('-x icons120.dll (16 colours)', ['--extract', '--output', '{out}', 'pe32/icons120.dll']),
    ('-x --digits 4 large2000.dll (16 colours)', ['--extract', '--digits', '4', '--output', '{out}', 'large/large2000.dll']),
    ('-x -f png system300.dll', ['--extract', '--format', 'png', '--output', '{out}', 'large/system300.dll']),
]
THUMBNAILS = [('large/system300.dll', '128'), ('pe32/dotnet.exe', '128'), ('ico/multi.ico', '256'),
              ('pe32/mixed.dll', '256'), ('ne/icons3.dll', '128')]


def fixture(argument):
    """A fixture's path for an argument naming one (a folder and a file: "pe32/icons120.dll")."""
    path = os.path.join(FIXTURES, argument)
    return path if '/' in argument and os.path.isfile(path) else argument


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def compare(label, make_command, runs, scratch):
    times = {'new': [], 'old': []}
    for i in range(runs):
        for which in (('new', 'old') if i % 2 == 0 else ('old', 'new')):
            out = os.path.join(scratch, which)
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            times[which].append(timed(make_command(which, out)))
    new, old = statistics.median(times['new']), statistics.median(times['old'])
    print('| %s | %.2f ms | %.2f ms | %.2f |' % (label, new * 1e3, old * 1e3, new / old))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('new')
    parser.add_argument('old')
    parser.add_argument('--runs', type=int, default=21)
    parser.add_argument('--out')
    options = parser.parse_args()
    builds = {'new': options.new, 'old': options.old}
    for build in builds.values():
        for program in ('app/morvane', 'thumbnailer/morvane-thumbnailer'):
            if not os.access(os.path.join(build, program), os.X_OK):
                sys.exit('compare_builds: %s has no %s' % (build, program))
    scratch = tempfile.mkdtemp(prefix='morvane-compare-', dir=options.out or ('/dev/shm' if os.path.isdir('/dev/shm') else None))
    try:
        print('| command | new | old | new / old |')
        print('|---|---|---|---|')
        for label, arguments in COMMANDS:
            def command(which, out, arguments=arguments):
                return [os.path.join(builds[which], 'app/morvane')] + [fixture(a).replace('{out}', out) for a in arguments]
            compare('`morvane %s`' % label, command, options.runs, scratch)
        for name, size in THUMBNAILS:
            def command(which, out, name=name, size=size):
                return [os.path.join(builds[which], 'thumbnailer/morvane-thumbnailer'), '-s', size, fixture(name),
                        os.path.join(out, 'thumbnail.png')]
            compare('`morvane-thumbnailer -s %s %s`' % (size, os.path.basename(name)), command, options.runs * 3, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == '__main__':
    main()
