#!/usr/bin/env python3
"""Lists every test that was skipped in a build's last ctest run, with its reason.

ctest's own summary names a test program that skipped as a whole (the host tests end with status
77 after printing "SKIP: reason"), but not the GoogleTest cases that a program skipped inside
(GTEST_SKIP), which pass as far as ctest can tell. Both are read here from the log that ctest
keeps of the run (Testing/Temporary/LastTest.log).

Usage: scripts/list-skips.py <builddir>
"""
import os
import re
import sys

TESTING = re.compile(r'^\d+/\d+ Testing: (.+)$')
GTEST_SKIP_AT = re.compile(r'^.+:\d+: Skipped$')
GTEST_SKIPPED = re.compile(r'^\[  SKIPPED \] (\S+) \(\d+ ms\)$')
HOST_SKIP = re.compile(r'^SKIP: (.+)$')


def skips(lines):
    """(test program, case or '', reason) for every skip in the log's lines, in order."""
    found = []
    test = None
    reason = None  # the lines after a GoogleTest "Skipped", up to its "[  SKIPPED ]" line
    for line in lines:
        line = line.rstrip('\n')
        started = TESTING.match(line)
        if started:
            test, reason = started.group(1), None
            continue
        if GTEST_SKIP_AT.match(line):
            reason = []
            continue
        skipped = GTEST_SKIPPED.match(line)
        if skipped:
            found.append((test, skipped.group(1), ' '.join(reason or []).strip() or '(no reason given)'))
            reason = None
            continue
        if reason is not None:
            reason.append(line.strip())
            continue
        host = HOST_SKIP.match(line.strip())
        if host:
            found.append((test, '', host.group(1).strip()))
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    log = os.path.join(sys.argv[1], 'Testing', 'Temporary', 'LastTest.log')
    if not os.path.exists(log):
        sys.exit('list-skips: %s holds no ctest log' % sys.argv[1])
    with open(log, encoding='utf-8', errors='replace') as f:
        found = skips(f)
    if not found:
        print('Skipped tests: none')
        return
    print('Skipped tests (%d):' % len(found))
    for test, case, reason in found:
        print('  %s%s: %s' % (test, ' ' + case if case else '', reason))


if __name__ == '__main__':
    main()
