#!/usr/bin/env python3
"""The thumbnailer's confinement is in place before the input is read, as strace shows it.

One run of the program, outside any sandbox, on each kind of file, traced with strace -f: the
lines must show no_new_privs set, the Landlock ruleset made, given its rules and put on the
process, and the seccomp filter installed, in that order, all before the input is opened for
reading (the Landlock rule names the input by a descriptor that only names it, O_PATH, which
reads nothing) and before a byte of it is read. Skipped, with the cause, where strace is missing
or cannot trace (ptrace refused, as in some containers).

Usage: confine_order_test.py <morvane-thumbnailer> <fixtures> <work>
"""
import os
import re
import shutil
import subprocess
import sys

CALLS = 'prctl,landlock_create_ruleset,landlock_add_rule,landlock_restrict_self,seccomp,openat,read,pread64'
LINE = re.compile(r'^(\d+) +(\w+)\((.*)\) += (-?\d+|\?)')


def skip(why):
    print('SKIP: ' + why)
    sys.exit(77)


def fail(why):
    print('FAIL: ' + why, file=sys.stderr)
    sys.exit(1)


def trace(program, work, input_path, size):
    """The traced calls of one run: (call, arguments, result) in order."""
    log = os.path.join(work, 'trace')
    output = os.path.join(work, 'thumb.png')
    if os.path.exists(output):
        os.remove(output)
    # An empty environment, as file managers give; the sanitizer build's leak check cannot work
    # under ptrace, and is turned off (it is not built into the program otherwise).
    run = subprocess.run(['strace', '-f', '-qq', '-e', 'trace=' + CALLS, '-o', log, program, '-s', str(size), input_path,
                          output], env={'ASAN_OPTIONS': 'detect_leaks=0'}, capture_output=True, text=True)
    if run.returncode != 0 or not os.path.exists(output):
        fail('%s at %d: status %d, no thumbnail: %s' % (input_path, size, run.returncode, run.stderr.strip()))
    calls = []
    with open(log) as f:
        for line in f:
            m = LINE.match(line)
            if m:
                calls.append((m.group(2), m.group(3), m.group(4)))
    return calls


def first(calls, test, what):
    for i, call in enumerate(calls):
        if test(*call):
            return i
    fail('no line shows ' + what)


def check(calls, input_path):
    """The index of each step, checked in order; the reads of the input after the last."""
    quoted = '"%s"' % input_path
    nnp = first(calls, lambda c, a, r: c == 'prctl' and a.startswith('PR_SET_NO_NEW_PRIVS, 1') and r == '0',
                'no_new_privs set')
    ruleset = first(calls, lambda c, a, r: c == 'landlock_create_ruleset' and a.startswith('{') and int(r) >= 0,
                    'a Landlock ruleset made')
    rules = [i for i, (c, a, r) in enumerate(calls) if c == 'landlock_add_rule' and r == '0']
    restricted = first(calls, lambda c, a, r: c == 'landlock_restrict_self' and r == '0', 'the Landlock ruleset put on')
    filtered = first(calls, lambda c, a, r: c == 'seccomp' and a.startswith('SECCOMP_SET_MODE_FILTER') and r == '0',
                     'the seccomp filter installed')
    if not nnp < ruleset < restricted < filtered:
        fail('out of order: no_new_privs at %d, ruleset at %d, restricted at %d, filter at %d' %
             (nnp, ruleset, restricted, filtered))
    if len(rules) < 2 or not all(ruleset < i < restricted for i in rules):
        fail('the Landlock rules (lines %s) are not between the ruleset and its restriction' % rules)

    # The descriptors that read the input: opened by its name (without O_PATH, which only names
    # it and reads nothing) or through /proc/self/fd, read-only.
    readers = set()
    opened_at = None
    for i, (c, a, r) in enumerate(calls):
        if c != 'openat' or r.startswith('-'):
            continue
        by_name = quoted in a and 'O_PATH' not in a
        by_descriptor = '"/proc/self/fd/' in a and not any(f in a for f in ('O_TMPFILE', 'O_WRONLY', 'O_RDWR'))
        if by_name or by_descriptor:
            readers.add(r)
            opened_at = i if opened_at is None else opened_at
    if opened_at is None:
        fail('no line shows the input opened for reading')
    if opened_at < filtered:
        fail('the input was opened for reading (line %d) before the filter was installed (line %d)' % (opened_at, filtered))
    reads = [i for i, (c, a, r) in enumerate(calls) if c in ('read', 'pread64') and a.split(',')[0] in readers and i > opened_at]
    if not reads:
        fail('no line shows the input read')
    return nnp, ruleset, restricted, filtered, opened_at, reads[0]


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[-1])
    program, fixtures, work = sys.argv[1:]
    if shutil.which('strace') is None:
        skip('strace is not installed')
    os.makedirs(work, exist_ok=True)
    probe = subprocess.run(['strace', '-f', '-o', os.devnull, 'true'], capture_output=True, text=True)
    if probe.returncode != 0:
        skip('strace cannot trace here (ptrace refused?): ' + (probe.stderr.strip().splitlines() or ['no message'])[-1])
    for name in ('ico/argb32.ico', 'ico/arrow.cur', 'pe32/icons1.exe', 'pe64/icons120.dll', 'ne/named.exe'):
        input_path = os.path.join(fixtures, name)
        for size in (48, 256):
            steps = check(trace(program, work, input_path, size), input_path)
        print('%s: no_new_privs line %d, ruleset %d, restricted %d, filter %d, input opened %d, first read %d' %
              ((name,) + steps))
    shutil.rmtree(work)
    print('PASS: every run confined itself before it opened or read its input')


if __name__ == '__main__':
    main()
