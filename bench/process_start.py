#!/usr/bin/env python3
"""The command's whole process beside its peers', process start included: `morvane --version`
beside `wrestool --version` and /bin/true (the floor of any process here), the original icons of
icons120.dll beside wrestool, and one icon group of a large DLL beside icoextract (which writes one
group a run). The commands of a row run in turn (A B C, then C B A, ...), each into a fresh output
folder made before its clock starts; the figures are medians, and each ratio the median of the
ratios of one turn's runs.

Usage: bench/process_start.py BUILD [--runs N] [--out FOLDER]
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(ROOT, 'tests', 'fixtures')
NULL_OUTPUT = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0), (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]


def timed(command):
    start = time.perf_counter()
    pid = os.posix_spawnp(command[0], command, os.environ, file_actions=NULL_OUTPUT)
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit('process_start: %s failed' % ' '.join(command))
    return elapsed


def row(title, commands, runs, scratch):
    """commands: (label, argument list with {out}); the first is ours, the ratios are theirs / ours."""
    times = {label: [] for label, _ in commands}
    for i in range(runs + 1):
        for label, arguments in (commands if i % 2 == 0 else list(reversed(commands))):
            out = os.path.join(scratch, 'out')
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            elapsed = timed([a.replace('{out}', out) for a in arguments])
            if i > 0:  # the first turn brings the files in
                times[label].append(elapsed)
    ours = commands[0][0]
    cells = []
    for label, _ in commands:
        ratios = [t / o for t, o in zip(times[label], times[ours])]
        cells.append('%s %.2f ms' % (label, statistics.median(times[label]) * 1e3) +
                     ('' if label == ours else ' (%.2fx)' % statistics.median(ratios)))
    print('| %s | %s |' % (title, ', '.join(cells)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('build')
    parser.add_argument('--runs', type=int, default=41)
    parser.add_argument('--out')
    options = parser.parse_args()
    morvane = os.path.join(options.build, 'app/morvane')
    if not os.access(morvane, os.X_OK):
        sys.exit('process_start: %s has no app/morvane' % options.build)
    have = {tool: shutil.which(tool) is not None for tool in ('wrestool', 'icoextract')}
    dll120 = os.path.join(FIXTURES, 'pe32/icons120.dll')
    scratch = tempfile.mkdtemp(prefix='morvane-start-', dir=options.out or ('/dev/shm' if os.path.isdir('/dev/shm') else None))
    try:
        print('| work | each command: its median, and in brackets the median of its time / morvane\'s |')
        print('|---|---|')
        start = [('morvane', [morvane, '--version']), ('/bin/true', ['/bin/true'])]
        if have['wrestool']:
            start.insert(1, ('wrestool', ['wrestool', '--version']))
        row('process start: --version', start, options.runs, scratch)
        if have['wrestool']:
            row('icons120.dll, every group as stored',
                [('morvane', [morvane, '-x', '-f', 'ico', '-o', '{out}', dll120]),
                 ('wrestool', ['wrestool', '-x', '-t14', '-o', '{out}', dll120])], options.runs, scratch)
        if have['icoextract']:
            for name in ('system300.dll', 'large2000.dll'):
                dll = os.path.join(FIXTURES, 'large', name)
                row('%s, group 150 as stored' % name,
                    [('morvane', [morvane, '-x', '-f', 'ico', '-i', '150', '-o', '{out}', dll]),
                     ('icoextract', ['icoextract', '-n', '150', dll, '{out}/150.ico'])], max(5, options.runs // 4), scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == '__main__':
    main()
