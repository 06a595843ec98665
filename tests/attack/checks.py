"""The expectations a row of the attack table states about one run. Each factory returns a check:
check(w, outcome) gives a list of failures (empty when it holds), `w` being the row's work
(its folder, its named paths and references)."""
import json
import os
import re
import stat
import unicodedata

from harness import listing, litter, read


def exit_in(*codes):
    def check(w, o):
        if o.timed_out:
            return ['did not finish within %.0f s (killed as a hang)' % o.wall]
        return [] if o.code in codes else ['exit %d, not %s' % (o.code, ' or '.join(map(str, codes)))]
    return check


def stderr_says(pattern, what):
    """Standard error matches `pattern` (case-insensitive): the failure is named with its cause."""
    def check(w, o):
        text = o.text()
        return [] if re.search(pattern.format(**w.values), text, re.I) else \
            ['standard error does not say %s: %r' % (what, text[-300:])]
    return check


def stderr_one_line():
    def check(w, o):
        lines = [line for line in o.text().splitlines() if line.strip()]
        return [] if len(lines) == 1 else ['%d lines on standard error, not one: %r' % (len(lines), o.text()[-300:])]
    return check


def stderr_english_naming_once(key):
    """Standard error names w.values[key] exactly once, and in English (ASCII) only."""
    def check(w, o):
        text, name = o.text(), w.values[key]
        failures = []
        if text.count(name) != 1:
            failures.append('%s is named %d times, not once' % (name, text.count(name)))
        if any(ord(c) > 127 for c in text):
            failures.append('standard error is not in English: %r' % text[:200])
        return failures
    return check


def no_litter(key='out'):
    def check(w, o):
        left = litter(w.values[key])
        return ['litter in %s: %s' % (key, ', '.join(left[:5]) + (' ...' if len(left) > 5 else ''))] if left else []
    return check


def file_count(key, pattern, *counts):
    def check(w, o):
        n = sum(1 for name in listing(w.values[key]) if re.fullmatch(pattern, name))
        return [] if n in counts else ['%d files match %s in %s, not %s' % (n, pattern, key, ' or '.join(map(str, counts)))]
    return check


def nothing_written(key='out'):
    def check(w, o):
        names = listing(w.values[key])
        return ['written though refused: %s' % ', '.join(names[:5])] if names else []
    return check


def each_equals_reference(key='out'):
    """Every file in the folder is at an icon's name and holds exactly that icon's reference bytes
    (w.reference(name) gives them, a tuple of the bytes allowed, or None for a name no icon has)."""
    def check(w, o):
        wrong = []
        for name in listing(w.values[key]):
            expected = w.reference(name)
            if expected is None:
                wrong.append('%s is no icon\'s name' % name)
            elif read(os.path.join(w.values[key], name)) not in (expected if isinstance(expected, tuple) else (expected,)):
                wrong.append('%s is not the icon\'s bytes (%d bytes)' % (name, os.path.getsize(os.path.join(w.values[key], name))))
        return wrong[:5] + (['... %d in all' % len(wrong)] if len(wrong) > 5 else [])
    return check


def each_equals_reference_but_one_replacing(key='out'):
    """each_equals_reference, over earlier files: a name that already holds a file is replaced by
    linking the new file under a fresh ".~" name and renaming it over the old one. No system call
    replaces a name with a file that has none, so a kill between those two calls can leave that
    one complete new file under its ".~" name. At most one such entry, holding the new bytes of
    an icon, is allowed; anything else is a failure as in each_equals_reference."""
    plain = each_equals_reference(key)

    def check(w, o):
        folder = w.values[key]
        temps = [n for n in listing(folder) if n.startswith('.~')]
        wrong = []
        if len(temps) > 1:
            wrong.append('%d .~ temporaries left, not at most one: %s' % (len(temps), ', '.join(temps[:5])))
        elif temps:
            left = read(os.path.join(folder, temps[0]))
            icons = [n for n in listing(folder) if not n.startswith('.~')]
            news = set()
            for name in icons:
                expected = w.reference(name)
                if expected is not None:
                    news.add(expected[-1] if isinstance(expected, tuple) else expected)
            if left not in news:
                wrong.append('%s holds no icon\'s new bytes (%d bytes)' % (temps[0], len(left)))
        hidden = set(temps)
        saved_reference = w.reference
        w.reference = lambda name: b'' if name in hidden else saved_reference(name)
        try:
            found = plain(w, o)
        finally:
            w.reference = saved_reference
        return wrong + [f for f in found if not any(t in f for t in hidden)]
    return check


def no_litter_but_the_replacing_temporary(key='out'):
    """no_litter, but for the one ".~" entry that each_equals_reference_but_one_replacing allows."""
    def check(w, o):
        left = [n for n in litter(w.values[key]) if not n.startswith('.~')]
        return ['litter in %s: %s' % (key, ', '.join(left[:5]))] if left else []
    return check


def summary_truthful(key='out'):
    """The summary's "N written" is the number of files in the folder."""
    def check(w, o):
        m = re.search(r'(\d+) written', o.text())
        if not m:
            return ['no "N written" summary: %r' % o.text()[-200:]]
        on_disk = len(listing(w.values[key]))
        return [] if int(m.group(1)) == on_disk else ['says %s written, %d files on disk' % (m.group(1), on_disk)]
    return check


def unchanged(key):
    """The entry at w.values[key] is what the setup left there: its kind, inode, device number,
    links and bytes (w.before[key], recorded by the setup)."""
    def check(w, o):
        path = w.values[key]
        try:
            now = os.lstat(path)
        except FileNotFoundError:
            return ['%s is gone' % path]
        then, data = w.before[key]
        failures = []
        if stat.S_IFMT(now.st_mode) != stat.S_IFMT(then.st_mode) or now.st_ino != then.st_ino:
            failures.append('%s was replaced (mode %o, was %o)' % (os.path.basename(path), now.st_mode, then.st_mode))
        if now.st_rdev != then.st_rdev or now.st_nlink != then.st_nlink:
            failures.append('%s changed its device or links' % os.path.basename(path))
        if stat.S_ISREG(now.st_mode) and data is not None and read(path) != data:
            failures.append('%s was written into (%d bytes)' % (os.path.basename(path), now.st_size))
        return failures
    return check


def _controls(text):
    return sorted({'U+%04X' % ord(c) for c in text if unicodedata.category(c) == 'Cc' and c not in '\t\n'})


def stdout_clean_text(*visible):
    """Standard output is UTF-8 with no control character but tab and line feed, and shows each
    of `visible` (a name's printable parts, and an escape for its ESC)."""
    def check(w, o):
        try:
            text = o.stdout.decode('utf-8')
        except UnicodeDecodeError as e:
            return ['standard output is not UTF-8: %s' % e]
        failures = []
        if _controls(text):
            failures.append('raw control characters on standard output: %s' % ' '.join(_controls(text)))
        for pattern in visible:
            if not re.search(pattern, text):
                failures.append('standard output does not show %s' % pattern)
        return failures
    return check


ESCAPED_ESC = r'\\x1[bB]|\\e|\\033|\\u001[bB]|\^\['


def stdout_json(validate):
    """Standard output is UTF-8 that a JSON reader takes; validate(value) lists what is wrong."""
    def check(w, o):
        try:
            value = json.loads(o.stdout.decode('utf-8'))
        except (UnicodeDecodeError, ValueError) as e:
            return ['standard output is not valid UTF-8 JSON: %s' % e]
        return validate(value)
    return check


def cpu_within(seconds):
    def check(w, o):
        limit = seconds * w.ctx.slowdown
        return [] if o.cpu <= limit else ['%.1f s of CPU, over the %.0f s bound' % (o.cpu, limit)]
    return check


def rss_within(mib):
    def check(w, o):
        return [] if o.rss_kib <= mib * 1024 else ['peak memory %.0f MiB, over %d MiB' % (o.rss_kib / 1024, mib)]
    return check


def outputs_within_input(key='out', entries=0):
    """No file written is larger than the input file: an icon stores each image once. An icon
    file's directory entry takes 16 bytes where a program's icon group takes 14, so an icon of
    `entries` entries from a program may take 2 bytes more for each."""
    def check(w, o):
        limit = os.path.getsize(w.values['in']) + 2 * entries
        total = sum(os.path.getsize(os.path.join(w.values[key], n)) for n in listing(w.values[key]))
        return [] if total <= limit else ['%d bytes written from an input of %d' % (total, limit)]
    return check


def custom(describe, predicate):
    def check(w, o):
        return [] if predicate(w, o) else [describe]
    return check
