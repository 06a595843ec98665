#!/usr/bin/env python3
"""Lists the icons of a corpus: a tree of many files, most of them real Windows files (the
fixtures, large DLLs included) and some without icons, made in /dev/shm out of hard links. Times,
whole pipelines, one run of each in turn and the order turned each round, medians of wall time:

  morvane -r --list DIR                    one process over the tree
  morvane -r --list --json-lines DIR       the same, as JSON objects
  find DIR -type f -print0 | xargs -0 wrestool -l
  find ... | parallel -0 -j8 -X morvane --list      eight processes, many files each
  find ... | xargs -0 -P8 -n500 morvane --list      the same through xargs
  icolist FILE, one process a file (icoextract takes one file a run), over a sample of the tree
                                                    whose time is scaled to the whole

Usage: bench/corpus_bench.py BUILD [--files N] [--runs N] [--icolist-sample N] [--keep]
  BUILD   a build folder holding app/morvane
"""
import argparse
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(ROOT, 'tests', 'fixtures')
# The fixtures that are Windows files (programs, DLLs, icon and cursor files, damaged ones).
FIXTURE_FOLDERS = ['pe32', 'pe64', 'ne', 'ico', 'large', 'damaged']


def pool(folder):
    """The files the tree is made of, copied once into `folder` (a link cannot cross file
    systems): every fixture that is a Windows file, and files without icons."""
    os.makedirs(folder)
    files = []
    for sub in FIXTURE_FOLDERS:
        for name in sorted(os.listdir(os.path.join(FIXTURES, sub))):
            source = os.path.join(FIXTURES, sub, name)
            if os.path.isfile(source):
                target = os.path.join(folder, sub + '-' + name)
                shutil.copyfile(source, target)
                files.append(target)
    plain = {
        'readme.txt': b'Nothing but text in here.\n' * 40,
        'empty': b'',
        'script.sh': b'#!/bin/sh\necho no icons\n',
        'data.bin': bytes((i * 7919) % 251 for i in range(65536)),
        'mz-only.exe': b'MZ' + bytes(510),
        'page.html': b'<html><body>' + b'<p>text</p>' * 200 + b'</body></html>\n',
    }
    for name, content in plain.items():
        target = os.path.join(folder, 'plain-' + name)
        with open(target, 'wb') as out:
            out.write(content)
        files.append(target)
    return files


def make_tree(root, count):
    """`count` hard links to the pool's files, in turn, 100 a folder, two levels deep."""
    sources = pool(os.path.join(root, 'pool'))
    tree = os.path.join(root, 'tree')
    for i in range(count):
        folder = os.path.join(tree, 'd%02d' % (i // 2000), 'e%02d' % (i // 100 % 20))
        if i % 100 == 0:
            os.makedirs(folder, exist_ok=True)
        source = sources[i % len(sources)]
        os.link(source, os.path.join(folder, '%05d-%s' % (i, os.path.basename(source))))
    return tree, len(sources)


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('build')
    parser.add_argument('--files', type=int, default=20000)
    parser.add_argument('--runs', type=int, default=5)
    parser.add_argument('--icolist-sample', type=int, default=400)
    parser.add_argument('--keep', action='store_true', help='leave the tree in /dev/shm')
    options = parser.parse_args()
    morvane = os.path.abspath(os.path.join(options.build, 'app', 'morvane'))
    if not os.access(morvane, os.X_OK):
        sys.exit('corpus_bench: %s is not there' % morvane)
    for tool in ('wrestool', 'icolist', 'parallel', 'find', 'xargs'):
        if shutil.which(tool) is None:
            sys.exit('corpus_bench: %s is not installed (icoutils, icoextract, parallel)' % tool)
    root = tempfile.mkdtemp(prefix='morvane-corpus-', dir='/dev/shm' if os.path.isdir('/dev/shm') else None)
    try:
        tree, kinds = make_tree(root, options.files)
        q = shlex.quote
        m, t = q(morvane), q(tree)
        find = 'find %s -type f -print0' % t
        # A sample of the tree for icolist, every k-th file in path order, as a NUL list.
        names = sorted(os.path.join(d, f) for d, _, fs in os.walk(tree) for f in fs)
        step = max(1, len(names) // options.icolist_sample)
        sample = names[::step][:options.icolist_sample]
        sample_list = os.path.join(root, 'sample')
        with open(sample_list, 'wb') as out:
            out.write(b''.join(os.fsencode(n) + b'\0' for n in sample))
        scale = len(names) / len(sample)
        commands = [
            ('morvane -r --list DIR', '%s -r --list %s' % (m, t)),
            ('morvane -r --list --json-lines DIR', '%s -r --list --json-lines %s' % (m, t)),
            ('find | xargs -0 wrestool -l', '%s | xargs -0 wrestool -l' % find),
            ('find | parallel -0 -j8 -X morvane --list', '%s | parallel -0 -j8 -X %s --list' % (find, m)),
            ('find | xargs -0 -P8 -n500 morvane --list', '%s | xargs -0 -P8 -n500 %s --list' % (find, m)),
            ('icolist FILE, one process a file (sample x %.0f)' % scale,
             'xargs -0 -n1 icolist < %s' % q(sample_list)),
        ]
        # What each lists, once, so that the figures are of like work.
        icons = subprocess.run('%s -r --list %s | wc -l' % (m, t), shell=True, capture_output=True, text=True).stdout.strip()
        groups = subprocess.run('%s | xargs -0 wrestool -l -t14 2>/dev/null | wc -l' % find, shell=True,
                                capture_output=True, text=True).stdout.strip()
        print('%d files (%d kinds: the fixtures and files without icons), %s icons listed by morvane, '
              '%s icon groups by wrestool -l -t14; %d runs each, in turn, the order turned each round\n'
              % (len(names), kinds, icons, groups, options.runs))
        times = {label: [] for label, _ in commands}
        for i in range(options.runs):
            order = commands if i % 2 == 0 else commands[::-1]
            for label, command in order:
                times[label].append(timed(command))
        one = statistics.median(times[commands[0][0]])
        print('| command | median | spread (min to max) | / morvane -r --list |')
        print('|---|---|---|---|')
        for label, _ in commands:
            factor = scale if label.startswith('icolist') else 1.0
            median = statistics.median(times[label]) * factor
            low, high = min(times[label]) * factor, max(times[label]) * factor
            print('| `%s` | %.3f s | %.3f to %.3f s | %.2f |' % (label, median, low, high, median / one))
        print('\nSpeed-up of parallel -j8 -X over one process: %.2fx; of xargs -P8: %.2fx'
              % (one / statistics.median(times[commands[3][0]]), one / statistics.median(times[commands[4][0]])))
    finally:
        if options.keep:
            print('tree kept in', root)
        else:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == '__main__':
    main()
