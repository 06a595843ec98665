#!/usr/bin/env python3
"""Times the program's start to its main window's first paint (morvane_window_map) beside a bare
Qt window with a menu (bare_qt_window), whole processes, one run of each in turn, and prints the
medians and the median of the pairs' ratios. With --old, the same program of another build runs
in the turn as well. Without a display it runs them on an Xvfb of its own.

Usage: bench/map/compare_map.py BUILD [--old OLD_BUILD] [--runs N]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def timed(command, env):
    start = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, check=False)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit('compare_map: %s exited with %d' % (command[0], result.returncode))
    return elapsed


def start_xvfb(env):
    """An Xvfb on a free display number for the runs; (process, display)."""
    if not shutil.which('Xvfb'):
        sys.exit('compare_map: no DISPLAY, and Xvfb is not installed')
    for number in range(90, 140):
        if os.path.exists('/tmp/.X11-unix/X%d' % number) or os.path.exists('/tmp/.X%d-lock' % number):
            continue
        server = subprocess.Popen(['Xvfb', ':%d' % number, '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        for _ in range(100):
            if os.path.exists('/tmp/.X11-unix/X%d' % number):
                return server, ':%d' % number
            time.sleep(0.05)
        server.kill()
    sys.exit('compare_map: Xvfb did not start')


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('build')
    parser.add_argument('--old')
    parser.add_argument('--runs', type=int, default=60)
    options = parser.parse_args()
    programs = [('program', os.path.join(options.build, 'bench/morvane_window_map')),
                ('bare Qt window', os.path.join(options.build, 'bench/bare_qt_window'))]
    if options.old:
        programs.insert(1, ('program, old build', os.path.join(options.old, 'bench/morvane_window_map')))
    for _, path in programs:
        if not os.access(path, os.X_OK):
            sys.exit('compare_map: %s is not built' % path)

    env = dict(os.environ)
    runtime = tempfile.mkdtemp(prefix='morvane-map-')
    env.setdefault('XDG_RUNTIME_DIR', runtime)
    server = None
    if not env.get('DISPLAY') and not env.get('WAYLAND_DISPLAY'):
        server, env['DISPLAY'] = start_xvfb(env)
    try:
        for _, path in programs:  # a first run of each, not counted, brings the files in
            timed([path], env)
        times = {label: [] for label, _ in programs}
        for i in range(options.runs):
            order = programs if i % 2 == 0 else list(reversed(programs))
            for label, path in order:
                times[label].append(timed([path], env))
        bare = times['bare Qt window']
        print('| start to the first paint | median | / bare Qt window (median of pairs) |')
        print('|---|---|---|')
        for label, _ in programs:
            ratios = [a / b for a, b in zip(times[label], bare)]
            print('| %s | %.2f ms | %.3f |' % (label, statistics.median(times[label]) * 1e3, statistics.median(ratios)))
    finally:
        if server:
            server.terminate()
            server.wait()
        shutil.rmtree(runtime, ignore_errors=True)


if __name__ == '__main__':
    main()
