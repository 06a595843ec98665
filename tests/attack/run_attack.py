#!/usr/bin/env python3
"""The attack cases of issue 33, run against the real programs.

    run_attack.py --morvane PATH --thumbnailer PATH --fixtures DIR [--sanitized] [--only ID,...]
                  [--seed N] [--keep]

Each row of table.CASES is set up in a temporary folder of its own (crafted inputs, a small
tmpfs, a throwaway user, what stands at an output name), run, and checked; kill rows run their
command many times, each killed at a random moment, and are checked after every kill. A row this
machine cannot run is skipped with its reason. The run ends with a summary of every row and
exits 1 when any row failed.
"""
import argparse
import os
import random
import re
import shlex
import shutil
import sys
import tempfile
import time

import harness
from table import CASES


class Context:
    def __init__(self, args):
        self.morvane = os.path.abspath(args.morvane)
        self.thumbnailer = os.path.abspath(args.thumbnailer)
        self.fixtures = os.path.abspath(args.fixtures)
        self.sanitized = args.sanitized
        # The sanitizer's program is some ten times slower: its hang guards wait longer.
        self.slowdown = 10 if args.sanitized else 1
        self.users = harness.ThrowawayUser()
        self.random = random.Random(args.seed)


class Work:
    """One row's folder, the values of its command's placeholders, and what it must find."""

    def __init__(self, ctx, folder):
        self.ctx, self.dir = ctx, folder
        self.values = {'morvane': ctx.morvane, 'thumbnailer': ctx.thumbnailer, 'fx': ctx.fixtures, 'work': folder}
        self.reference = lambda name: None
        self.before = {}
        self.inputs = None
        self.cleanups = []


def shortened(text):
    """Runs of one character (the 5000-byte name) as the character and their length."""
    return re.sub(r'(.)\1{40,}', lambda m: '%s...(%d)' % (m.group(1), len(m.group(0))), text)


def shown(arg):
    """An argument as the report shows it: long names shortened, control bytes visible."""
    arg = shortened(arg)
    arg = arg.encode('utf-8', 'surrogateescape').decode('utf-8', 'backslashreplace')
    arg = ''.join(c if c.isprintable() else '\\x%02x' % ord(c) for c in arg)
    return shlex.quote(arg)


def command(case, values):
    return [a.format(**values) for a in case.argv]


def run_once(case, w, values, kill_after=None):
    argv = command(case, values)
    env = case.env(dict(os.environ)) if case.env else None
    user = w.ctx.users.get() if case.user == 'other' or (case.user and os.geteuid() == 0) else None
    # The sanitizer reserves terabytes of address space: no cap there (its heavy rows are skipped).
    memory = None if w.ctx.sanitized else case.memory_cap << 20
    return harness.run(argv, timeout=case.timeout * w.ctx.slowdown, kill_after=kill_after, env=env,
                       user=user, nofile=case.nofile, memory=memory, size=case.file_cap << 20,
                       cwd=w.dir, folder=w.ctx.root)


def check(case, w, outcome):
    failures = []
    for each in case.checks:
        failures += each(w, outcome)
    return failures


def describe(outcome):
    return 'exit %d, %.2f s, %.2f s CPU, peak %.0f MiB' % (outcome.code, outcome.wall, outcome.cpu, outcome.rss_kib / 1024)


def run_case(case, w):
    """Runs one row; returns its failures, and prints what each run did."""
    if w.inputs is not None:
        print('   run:     %s (and each other input)' % ' '.join(shown(a) for a in command(case, dict(w.values, **w.inputs[0]))))
        failures = []
        for values in w.inputs:
            v = dict(w.values, **values)
            outcome = run_once(case, w, v)
            failures += ['%s: %s' % (os.path.relpath(v['in'], w.ctx.fixtures), f) for f in check(case, w, outcome)]
        print('   %d inputs' % len(w.inputs))
        return failures
    print('   run:     %s' % ' '.join(shown(a) for a in command(case, w.values)))
    if not case.kills:
        outcome = run_once(case, w, w.values)
        print('   %s' % describe(outcome))
        tail = outcome.text().strip().splitlines()
        for line in tail[:2] + (['...'] if len(tail) > 4 else []) + tail[2:][-2:]:
            print('   stderr: %s' % shortened(line)[:240])
        return check(case, w, outcome)
    # Whole runs first, to know the span in which to kill.
    spans = []
    for _ in range(3):
        case.prepare(w)
        whole = run_once(case, w, w.values)
        spans.append(whole.wall)
    span = max(max(spans), 0.002)
    print('   unkilled: %s; kills in 0 .. %.3f s' % (describe(whole), span))
    counts = [0] * len(case.checks)
    examples = [None] * len(case.checks)
    for k in range(case.kills):
        case.prepare(w)
        outcome = run_once(case, w, w.values, kill_after=w.ctx.random.uniform(0, span))
        for i, each in enumerate(case.checks):
            failures = each(w, outcome)
            if failures:
                counts[i] += 1
                examples[i] = examples[i] or '; '.join(failures[:2])
    return ['in %d of %d kills: %s' % (n, case.kills, e) for n, e in zip(counts, examples) if n]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[1])
    ap.add_argument('--morvane', required=True)
    ap.add_argument('--thumbnailer', required=True)
    ap.add_argument('--fixtures', required=True)
    ap.add_argument('--sanitized', action='store_true', help='the programs are the sanitizer build')
    ap.add_argument('--only', help='the rows to run, by id, comma-separated')
    ap.add_argument('--seed', type=int, default=int(time.time()))
    ap.add_argument('--keep', action='store_true', help='keep the temporary folders')
    args = ap.parse_args()
    ctx = Context(args)
    ctx.root = tempfile.mkdtemp(prefix='morvane-attack-')
    # A throwaway user reaches the rows' folders through it.
    os.chmod(ctx.root, 0o755)
    only = set(args.only.split(',')) if args.only else None
    print('attack table: %s, %s; seed %d; in %s' % (ctx.morvane, ctx.thumbnailer, args.seed, ctx.root))
    results = []
    try:
        for case in CASES:
            if only and case.id not in only:
                continue
            print('\n== %s: %s' % (case.id, case.found))
            print('   command: %s' % ' '.join(case.argv))
            print('   expect:  %s' % case.expect)
            w = Work(ctx, os.path.join(ctx.root, case.id))
            os.makedirs(w.dir)
            os.chmod(w.dir, 0o755)
            try:
                if ctx.sanitized and case.heavy:
                    raise harness.Skip('slow or bound by memory, which the sanitizer build changes; runs in the normal build')
                case.setup(w)
                if case.user == 'other' or (case.user and os.geteuid() == 0):
                    ctx.users.get()
                failures = run_case(case, w)
                status, why = ('FAIL', [shortened(f) for f in failures]) if failures else ('PASS', [])
            except harness.Skip as e:
                status, why = 'SKIP', [str(e)]
            except Exception as e:  # a fault of the row itself is no pass either
                status, why = 'FAIL', ['the row could not run: %s: %s' % (type(e).__name__, e)]
            finally:
                for cleanup in w.cleanups:
                    cleanup()
            for line in why:
                print('   %s: %s' % (status.lower(), line))
            print('   %s' % status)
            results.append((case.id, status, why))
    finally:
        ctx.users.remove()
        if not args.keep:
            shutil.rmtree(ctx.root, ignore_errors=True)
    print('\n== summary (seed %d)' % args.seed)
    for status in ('PASS', 'FAIL', 'SKIP'):
        rows = [r for r in results if r[1] == status]
        print('%s %d' % (status.lower(), len(rows)))
        for ident, _, why in rows:
            print('  %-24s %s' % (ident, '; '.join(why)[:300]))
    return 1 if any(r[1] == 'FAIL' for r in results) else 0


if __name__ == '__main__':
    sys.exit(main())
