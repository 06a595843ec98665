"""The attack cases of issue 33 as one table: for each, what was found, the command, what it
stands on, and the sound behaviour that must hold. Placeholders in a command: {morvane} and
{thumbnailer} (the programs under test), {fx} (the fixtures), {in} (the row's input), {out} (its
output folder), and the names its setup makes."""
from dataclasses import dataclass
from typing import Callable, List, Optional

import checks as c
import setups as s


@dataclass
class Case:
    id: str
    found: str                      # what the attack on the old code found
    argv: List[str]
    expect: str                     # the sound behaviour, in words
    setup: Callable
    checks: List[Callable]
    # 'other': run as a throwaway user, apart from root's files; 'nonroot': as any user but root
    # (the throwaway one when we are root, else ourselves).
    user: Optional[str] = None
    nofile: Optional[int] = None    # the descriptor limit of the child
    kills: int = 0                  # killed this many times at random moments, checked after each
    prepare: Optional[Callable] = None   # before each run (kills)
    env: Optional[Callable] = None  # the child's environment from ours
    timeout: float = 60             # a hang guard, not a measure of speed
    heavy: bool = False             # slow or memory-bound: not run in the sanitizer build
    # Caps on the child's address space and file sizes (MiB), far above what the sound behaviour
    # needs: they keep an amplifying fault from taking the machine's memory and disk.
    memory_cap: int = 4096
    file_cap: int = 1024


M = ['{morvane}']
EXTRACT = ['{morvane}', '--extract']
T = ['{thumbnailer}']
LARGE = '{fx}/large/large2000.dll'
ICON = r'icon\d+\.ico'
REFUSED = [c.exit_in(2), c.nothing_written()]
NO_CRASH_TOLD = [c.exit_in(1), c.stderr_says(r'morvane: ', 'which file failed')]


def no_display(env):
    return {k: v for k, v in env.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM')}


def json_names(value):
    """The listing of names_with_controls: both files' icons, the names given back as they are."""
    if not isinstance(value, list) or len(value) != 7:
        return ['%s entries, not 7' % (len(value) if isinstance(value, list) else type(value).__name__)]
    names = [e.get('group', {}).get('name') for e in value if isinstance(e.get('group'), dict)]
    wrong = ['group name %r lost' % want for want in ('\x1b]0;PWNED\x07', 'CLS\x1b[2JNUL\x00DEL\x7fEND')
             if want not in names]
    # A name that is no UTF-8 is kept recognisable (the rule for its bytes is the listing's own).
    if not any(isinstance(n, str) and 'BAD' in n and 'NAME' in n for n in names):
        wrong.append('the NE name BAD\\xff\\xfeNAME is lost: %r' % names)
    return wrong


def extract_bounded(entries=0):
    return [c.exit_in(0, 1), c.outputs_within_input(entries=entries), c.rss_within(128), c.no_litter()]


BOUNDED = dict(heavy=True, memory_cap=1024, file_cap=256)


CASES = [
    # 1. No name written twice in one run, nothing lost silently.
    Case('digits-default', 'large2000.dll with the default three digits: "2000 written", 1000 files',
         EXTRACT + ['--output', '{out}', LARGE],
         'writes 2000 distinct files, each the icon\'s reference bytes, or refuses (exit 2) before writing',
         s.both(s.fixture('large/large2000.dll'), s.golden_large2000),
         [c.custom('neither 2000 files with exit 0 nor a refusal with none',
                   lambda w, o: (o.code == 0 and len(s.listing(w.values['out'])) == 2000) or
                   (o.code == 2 and not s.listing(w.values['out']))),
          c.each_equals_reference(), c.no_litter()]),
    # The file had 184 icons; the first 184 of system300.dll make the same case.
    Case('digits-1', '--digits 1 on 184 icons leaves 10 files',
         EXTRACT + ['--digits', '1', '--index', '{indexes}', '--output', '{out}', '{fx}/large/system300.dll'],
         'refused with exit 2, nothing written', s.both(s.fixture('large/system300.dll'), s.indexes(184)), REFUSED),
    Case('digits-0', '--digits 0 writes every icon to icon.ico',
         EXTRACT + ['--digits', '0', '--output', '{out}', '{fx}/pe32/icons7.dll'],
         'refused with exit 2, nothing written', s.fixture('pe32/icons7.dll'), REFUSED),
    # 120 icons from 5000 cut to two digits: 00 ... 99 and then 00 ... 19 again.
    Case('start-5000-digits-2', '--start 5000 --digits 2 starts at 00',
         EXTRACT + ['--start', '5000', '--digits', '2', '--output', '{out}', '{fx}/pe32/icons120.dll'],
         'refused with exit 2, nothing written', s.fixture('pe32/icons120.dll'), REFUSED),
    Case('same-input-names', 'a/x.dll and b/x.dll: "127 written", 120 files',
         EXTRACT + ['--output', '{out}', '{a}/x.dll', '{b}/x.dll'],
         'refused with exit 2, nothing written', s.same_named_inputs, REFUSED),
    Case('groups-131070', 'a DLL of 131,070 groups: "131070 written", 1000 files, 96 s',
         EXTRACT + ['--output', '{out}', '{in}'],
         'every icon written (exit 0, 131070 files) or a truthful failure; linear work (under 60 s of CPU)',
         s.both(s.crafted_input('groups131070.dll', lambda w: s.crafted.pe_many_groups(131070, s.crafted.bitmap(32, 32, 4))),
                s.same_bytes_as_group0),
         [c.exit_in(0, 1), c.summary_truthful(), c.custom('exit 0 without all 131070 files',
          lambda w, o: o.code != 0 or len(s.listing(w.values['out'])) == 131070),
          c.each_equals_reference(), c.no_litter(), c.cpu_within(60)], timeout=300, heavy=True),
    # 2. Exit status and summary tell the truth.
    Case('sticky-rename', 'over root\'s file in a sticky folder the rename is refused: "1 written", exit 0',
         EXTRACT + ['--output', '{out}', '{in}'], 'exit 1, icon000.ico named, root\'s file unchanged, no litter',
         s.sticky_over_others, [c.exit_in(1), c.stderr_says(r'icon000\.ico', 'the name it could not write'),
                                c.unchanged('old'), c.no_litter()], user='other'),
    Case('unreadable-list', 'an input of mode 0000: --list prints nothing, exit 0',
         M + ['--list', '{in}'], 'exit 1, the file named with its cause', s.unreadable,
         [c.exit_in(1), c.stderr_says(r'unreadable\.dll.*(permission|denied)', 'the file and "permission denied"')],
         user='nonroot'),
    Case('unreadable-extract', 'an input of mode 0000: --extract "0 written, 0 failed", exit 0',
         EXTRACT + ['--output', '{out}', '{in}'], 'exit 1, the file named with its cause, nothing written',
         s.unreadable, [c.exit_in(1), c.stderr_says(r'unreadable\.dll.*(permission|denied)', 'the file and "permission denied"'),
                        c.nothing_written()], user='nonroot'),
    # 3. Never a partial, wrong or uncorrected file at an output name.
    Case('full-disk', 'on a 2 MB tmpfs a failed icon is left at its name uncorrected; the message is Japanese or "I/O error (28)"',
         EXTRACT + ['--digits', '4', '--output', '{out}', LARGE],
         'exit 1, the disk called full, every file at a name complete and correct, the summary true, no litter',
         s.both(s.full_disk, s.golden_large2000), [c.exit_in(1), c.stderr_says(r'no space left|disk is full|full', 'that the disk is full'),
                       c.each_equals_reference(), c.summary_truthful(), c.no_litter()]),
    Case('kill-extract', 'kills of --extract --digits 4 large2000.dll into a new folder: litter in 34 of 50',
         EXTRACT + ['--digits', '4', '--output', '{out}', LARGE],
         'after each kill: no litter; every file at an icon\'s name is that icon\'s reference bytes',
         s.both(s.fixture('large/large2000.dll'), s.golden_large2000), [c.each_equals_reference(), c.no_litter()],
         kills=50, prepare=s.fresh_folder),
    Case('kill-nofile-256', 'ulimit -n 256, killed over earlier files: up to 6 .~ temporaries left',
         EXTRACT + ['--digits', '4', '--output', '{out}', LARGE],
         'after each kill: every name holds its earlier bytes or the icon\'s; no litter but at most the '
         'one new file under its .~ name that a kill between its link and its rename leaves',
         s.both(s.fixture('large/large2000.dll'), s.golden_large2000, s.old_or_new),
         [c.each_equals_reference_but_one_replacing(), c.no_litter_but_the_replacing_temporary()], nofile=256, kills=50,
         prepare=s.earlier_files),
    Case('kill-nofile-8', 'ulimit -n 8, killed over earlier files: up to 253 .~ temporaries left',
         EXTRACT + ['--digits', '4', '--output', '{out}', LARGE],
         'after each kill: every name holds its earlier bytes or the icon\'s; no litter but at most the '
         'one new file under its .~ name that a kill between its link and its rename leaves',
         s.both(s.fixture('large/large2000.dll'), s.golden_large2000, s.old_or_new),
         [c.each_equals_reference_but_one_replacing(), c.no_litter_but_the_replacing_temporary()], nofile=8, kills=50,
         prepare=s.earlier_files),
    Case('kill-thumbnailer', 'a killed thumbnailer leaves .morvane-thumbnail-XXXXXX (6 of 200 kills)',
         T + ['-s', '256', '{in}', '{thumb}'], 'after each kill: nothing but a complete thumb.png in the folder',
         s.both(s.fixture('ico/multi.ico'), s.thumbnail_reference('256')),
         [c.each_equals_reference(), c.no_litter()], kills=500, prepare=s.fresh_folder),
    # Aborts: paths the file system refuses.
    Case('loop-list', 'a link loop in the path: --list dies (exit 134)', M + ['--list', '{loop}'],
         'exit 1, the cause named', s.bad_paths, NO_CRASH_TOLD + [c.stderr_says(r'symbolic link|loop', 'the loop')]),
    Case('loop-extract', 'a link loop in the path: --extract dies (exit 134)', EXTRACT + ['--output', '{out}', '{loop}'],
         'exit 1, the cause named', s.bad_paths, NO_CRASH_TOLD + [c.stderr_says(r'symbolic link|loop', 'the loop')]),
    Case('long-list', 'a name too long: --list dies (exit 134)', M + ['--list', '{long}'],
         'exit 1, the cause named', s.bad_paths, NO_CRASH_TOLD + [c.stderr_says(r'too long', 'the name too long')]),
    Case('long-extract', 'a name too long: --extract dies (exit 134)', EXTRACT + ['--output', '{out}', '{long}'],
         'exit 1, the cause named', s.bad_paths, NO_CRASH_TOLD + [c.stderr_says(r'too long', 'the name too long')]),
    Case('closed-list', 'a folder the user may not enter: --list dies (exit 134)', M + ['--list', '{closed}'],
         'exit 1, the cause named', s.bad_paths, NO_CRASH_TOLD + [c.stderr_says(r'permission|denied', 'permission denied')],
         user='nonroot'),
    Case('closed-extract', 'a folder the user may not enter: --extract dies (exit 134)',
         EXTRACT + ['--output', '{out}', '{closed}'], 'exit 1, the cause named', s.bad_paths,
         NO_CRASH_TOLD + [c.stderr_says(r'permission|denied', 'permission denied')], user='nonroot'),
    # 4. Bounded work and output.
    Case('ico-1000-entries', 'an icon file whose 1000 entries name one 4 MiB bitmap: std::bad_alloc',
         EXTRACT + ['--format', 'ico', '--output', '{out}', '{in}'],
         'exit 0 or 1 with a message; output no larger than the input; peak memory under 128 MiB',
         s.crafted_input('entries1000.ico', lambda w: s.crafted.icon_file([s.crafted.bitmap(1024, 1024)], [0] * 1000)),
         extract_bounded(), **BOUNDED),
    Case('ico-100-entries', 'the same with 100 entries: one 432 MB icon file, 553 MB resident',
         EXTRACT + ['--format', 'ico', '--output', '{out}', '{in}'],
         'exit 0 or 1 with a message; output no larger than the input; peak memory under 128 MiB',
         s.crafted_input('entries100.ico', lambda w: s.crafted.icon_file([s.crafted.bitmap(1024, 1024)], [0] * 100)),
         extract_bounded(), **BOUNDED),
    Case('group-16000-entries', 'a DLL group of 16,000 entries naming one image asks for 69 GB',
         EXTRACT + ['--format', 'ico', '--output', '{out}', '{in}'],
         'exit 0 or 1 with a message; output no larger than the input; peak memory under 128 MiB',
         s.crafted_input('group16000.dll', lambda w: s.crafted.pe_one_group_naming(16000, s.crafted.bitmap(1024, 1024))),
         extract_bounded(entries=16000), **BOUNDED),
    Case('png-30000-entries', '30,000 entries naming one cut 1024 x 1024 16-bit PNG: 89.5 s of CPU',
         EXTRACT + ['--format', 'png', '--output', '{out}', '{in}'],
         'exit 0, or 1 with a message; the image decoded once (under 20 s of CPU)',
         s.crafted_input('png30000.ico', lambda w: s.crafted.icon_file([s.crafted.png_flat16(1024, cut=True)], [0] * 30000)),
         [c.exit_in(0, 1), c.cpu_within(20), c.no_litter()], timeout=60, **BOUNDED),
    # The line: above 64 MiB on 92 of 94 files; a 4096-pixel RGBA picture whole is 64 MiB.
    Case('thumbnail-4096-memory', 'the thumbnailer at -s 4096 peaks above 64 MiB on 92 of 94 files',
         T + ['-s', '4096', '{in}', '{thumb}'], 'every fixture: exit 0 or 1, peak memory at most 64 MiB',
         s.every_fixture, [c.exit_in(0, 1), c.rss_within(64)], heavy=True),
    # 5. Text from files is data.
    Case('list-controls', '--list copies ESC ] 0; BEL, ESC[2J, NUL, DEL of names and file names to the terminal',
         M + ['--list', '{pe}', '{ne}'], 'exit 0; UTF-8 with no raw control character; the names shown with visible escapes',
         s.names_with_controls, [c.exit_in(0), c.stdout_clean_text('PWNED', 'CLS', 'END', 'BAD', 'red', c.ESCAPED_ESC)]),
    Case('list-json', '--list --json writes an NE name\'s and a file name\'s bytes unchecked: not UTF-8',
         M + ['--list', '--json', '{pe}', '{ne}'], 'exit 0; valid UTF-8 JSON; every name given back',
         s.names_with_controls, [c.exit_in(0), c.stdout_json(json_names)]),
    # 6. The thumbnailer writes only a regular file of its own.
    Case('thumb-device', 'as root at /dev/null the thumbnailer replaced the device with a regular file',
         T + ['-s', '64', '{in}', '{target}'], 'exit non-zero; the device node unchanged',
         s.output_entry('device'), [c.exit_in(1, 2), c.unchanged('target'), c.no_litter()]),
    Case('thumb-fifo', 'a FIFO at OUTPUT is replaced', T + ['-s', '64', '{in}', '{target}'],
         'exit non-zero; the FIFO unchanged', s.output_entry('fifo'),
         [c.exit_in(1, 2), c.unchanged('target'), c.no_litter()], timeout=20),
    Case('thumb-hardlink', 'an empty file at OUTPUT with a second name is written into',
         T + ['-s', '64', '{in}', '{target}'], 'exit non-zero; the file and its other name unchanged and empty',
         s.output_entry('hardlink'), [c.exit_in(1, 2), c.unchanged('target'), c.no_litter()]),
    Case('thumb-symlink', 'a link at OUTPUT', T + ['-s', '64', '{in}', '{target}'],
         'exit non-zero; the link and the file it names unchanged', s.output_entry('symlink'),
         [c.exit_in(1, 2), c.unchanged('target'), c.unchanged('kept'), c.no_litter()]),
    # 7. One checksum rule, as libpng's (the runner's own reader refuses each crafted PNG first).
    Case('png-sound', 'a control: the same PNG, checksums right', EXTRACT + ['--output', '{out}', '{in}'],
         'exit 0, icon000.ico written', s.crafted_input('sound.ico', s.png_icon()),
         [c.exit_in(0), c.file_count('out', ICON, 1)]),
    Case('png-crc-first', 'a wrong CRC in the first IDAT: refused (the rule that held)',
         EXTRACT + ['--output', '{out}', '{in}'], 'exit 1, nothing written',
         s.crafted_input('crc-first.ico', s.png_icon(bad_crc_idat=0)), [c.exit_in(1), c.nothing_written()]),
    Case('png-crc-last', 'a wrong CRC in the last IDAT: accepted', EXTRACT + ['--output', '{out}', '{in}'],
         'exit 1, nothing written', s.crafted_input('crc-last.ico', s.png_icon(bad_crc_idat=-1)),
         [c.exit_in(1), c.nothing_written()]),
    Case('png-adler', 'a wrong Adler-32: accepted', EXTRACT + ['--output', '{out}', '{in}'],
         'exit 1, nothing written', s.crafted_input('adler.ico', s.png_icon(bad_adler=True)),
         [c.exit_in(1), c.nothing_written()]),
    Case('thumb-crc-last', 'the thumbnailer takes a wrong CRC in the last IDAT', T + ['-s', '64', '{in}', '{out}/t.png'],
         'exit 1, no thumbnail', s.crafted_input('crc-last.ico', s.png_icon(bad_crc_idat=-1)),
         [c.exit_in(1), c.nothing_written()]),
    Case('thumb-adler', 'the thumbnailer takes a wrong Adler-32', T + ['-s', '64', '{in}', '{out}/t.png'],
         'exit 1, no thumbnail', s.crafted_input('adler.ico', s.png_icon(bad_adler=True)),
         [c.exit_in(1), c.nothing_written()]),
    # 10. Clear words.
    Case('no-display', 'bare morvane without a display aborts in Qt (exit 134)', M,
         'one line saying so, exit 1', s.fixture('pe32/icons7.dll'),
         [c.exit_in(1), c.stderr_one_line(), c.stderr_says(r'display', 'that there is no display')],
         env=no_display, timeout=20),
    Case('folder-list', 'a folder given to --list is "not a readable file"', M + ['--list', '{fx}/pe32'],
         'exit 1, "a folder"', s.fixture('pe32'), [c.exit_in(1), c.stderr_says(r'a folder', '"a folder"')]),
    Case('folder-extract', 'a folder given to --extract is "not a readable file"',
         EXTRACT + ['--output', '{out}', '{fx}/pe32'], 'exit 1, "a folder"', s.fixture('pe32'),
         [c.exit_in(1), c.stderr_says(r'a folder', '"a folder"'), c.nothing_written()]),
    # A usage error (2) before writing is as sound a reading as a failure (1).
    Case('missing-output', 'a missing output folder is reported once per icon, in Japanese',
         EXTRACT + ['--output', '{missing}', '{fx}/pe32/icons7.dll'],
         'exit 1 or 2; the folder named once, in English',
         s.both(s.fixture('pe32/icons7.dll'), s.missing_output),
         [c.exit_in(1, 2), c.stderr_english_naming_once('missing')]),
]
