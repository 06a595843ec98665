"""What each row of the attack table stands on: crafted inputs, folders, another user, a full disk,
what stands at an output name. A setup fills the row's work `w` (w.values for the command's
placeholders, w.reference for the bytes each output name must hold, w.before for entries that
must stay as they are) and raises Skip where this machine cannot make it."""
import os
import re
import shutil
import stat

import crafted
from harness import Skip, listing, mount_tmpfs, read, run, write


def folder(w, key, mode=0o755):
    path = os.path.join(w.dir, key)
    os.makedirs(path, exist_ok=True)
    os.chmod(path, mode)
    w.values[key] = path
    return path


def fixture(relative):
    def setup(w):
        w.values['in'] = os.path.join(w.ctx.fixtures, relative)
        folder(w, 'out')
    return setup


def crafted_input(name, build):
    """The input `name` made by build(w) in the row's folder."""
    def setup(w):
        w.values['in'] = write(os.path.join(w.dir, name), build(w))
        folder(w, 'out')
    return setup


def both(*setups):
    def setup(w):
        for s in setups:
            s(w)
    return setup


# --- references --------------------------------------------------------------------------------

def golden_large2000(w):
    """Icon n of large2000.dll is the reference platform's saved file golden/large/large2000.dll.n.ico."""
    golden = os.path.join(w.ctx.fixtures, 'golden', 'large')

    def reference(name):
        m = re.fullmatch(r'icon(\d+)\.ico', name)
        path = m and os.path.join(golden, 'large2000.dll.%d.ico' % int(m.group(1)))
        return read(path) if path and os.path.exists(path) else None
    w.reference = reference


def own_extraction(*options):
    """The reference is the program's own extraction with `options` into a roomy folder of
    nobody else: what each name holds when nothing goes wrong."""
    def setup(w):
        ref = folder(w, 'reference')
        done = run([w.ctx.morvane, '--extract', *options, '--output', ref, w.values['in']], timeout=300)
        if done.code != 0:
            raise Skip('the reference extraction itself failed (exit %d): %s' % (done.code, done.text()[-200:]))
        w.reference = lambda name: read(os.path.join(ref, name)) if os.path.exists(os.path.join(ref, name)) else None
    return setup


def same_bytes_as_group0(w):
    """For a DLL whose groups are all one icon: every name holds what a DLL of that one group gives."""
    one = write(os.path.join(w.dir, 'one.dll'), crafted.pe_many_groups(1, crafted.bitmap(32, 32, 4)))
    ref = folder(w, 'reference')
    done = run([w.ctx.morvane, '--extract', '--output', ref, one])
    names = listing(ref)
    if done.code != 0 or len(names) != 1:
        raise Skip('the one-group reference extraction failed (exit %d)' % done.code)
    data = read(os.path.join(ref, names[0]))
    w.reference = lambda name: data if re.fullmatch(r'icon\d+\.ico', name) else None


# --- the command line's inputs -------------------------------------------------------------------

def same_named_inputs(w):
    """Two inputs called x.dll from different folders, 7 and 120 icons."""
    for sub, source in (('a', 'pe32/icons7.dll'), ('b', 'pe32/icons120.dll')):
        folder(w, sub)
        shutil.copy(os.path.join(w.ctx.fixtures, source), os.path.join(w.dir, sub, 'x.dll'))
    folder(w, 'out')


def indexes(n):
    def setup(w):
        w.values['indexes'] = ','.join(str(i) for i in range(n))
    return setup


def bad_paths(w):
    """A link loop, a name of 5000 bytes, and a folder that a user but root may not enter."""
    os.symlink('loop', os.path.join(w.dir, 'loop'))
    w.values['loop'] = os.path.join(w.dir, 'loop', 'icons7.dll')
    w.values['long'] = os.path.join(w.dir, 'n' * 5000)
    closed = folder(w, 'closed')
    shutil.copy(os.path.join(w.ctx.fixtures, 'pe32/icons7.dll'), closed)
    w.values['closed'] = os.path.join(closed, 'icons7.dll')
    # Mode 0: no user but root may enter, not even its owner (when the runner is not root).
    os.chmod(closed, 0)
    w.cleanups.append(lambda: os.chmod(closed, 0o700))
    folder(w, 'out', 0o777)


def missing_output(w):
    w.values['missing'] = os.path.join(w.dir, 'missing')


def unreadable(w):
    """A copy of icons7.dll of mode 0000, owned by root."""
    w.values['in'] = os.path.join(w.dir, 'unreadable.dll')
    shutil.copy(os.path.join(w.ctx.fixtures, 'pe32/icons7.dll'), w.values['in'])
    os.chmod(w.values['in'], 0)
    folder(w, 'out', 0o777)


def sticky_over_others(w):
    """A sticky folder (as /tmp) holding root's icon000.ico, writable by all (so that only the
    rename is refused), where the throwaway user writes."""
    sticky = folder(w, 'out', 0o1777)
    old = write(os.path.join(sticky, 'icon000.ico'), b'root\'s own file, not an icon\n', 0o666)
    w.before['old'] = (os.lstat(old), read(old))
    w.values['old'] = old
    w.values['in'] = os.path.join(w.ctx.fixtures, 'pe32/icons1.exe')


def full_disk(w):
    """The output folder is a tmpfs of 2 MB: large2000.dll's 2000 icons of 766 bytes need 8 MB
    of pages there."""
    w.values['in'] = os.path.join(w.ctx.fixtures, 'large/large2000.dll')
    w.cleanups.append(mount_tmpfs(os.path.join(w.dir, 'out'), '2m'))
    w.values['out'] = os.path.join(w.dir, 'out')


def names_with_controls(w):
    """A DLL whose group names hold a terminal's title and clear-screen sequences, NUL and DEL
    (and a lone surrogate), at a file name with ESC; an NE DLL whose group names hold bytes that
    are no UTF-8, at a file name with ESC and a byte 0xFF."""
    image = crafted.bitmap(32, 32, 4)
    group = crafted.group_data([1], {1: image})
    pe = crafted.pe_file([('\x1b]0;PWNED\x07', group), ('CLS\x1b[2JNUL\x00DEL\x7fEND', group),
                          ('LONE\ud800HALF', group), (7, group)], {1: image})
    w.values['pe'] = write(os.path.join(w.dir, 'esc\x1b[31mred.dll'), pe)
    ne = crafted.ne_file(['BAD\xff\xfeNAME', 'NE\x1b[2JCLS', 3], os.path.join(w.ctx.fixtures, 'ico/std16_32.ico'))
    w.values['ne'] = write(os.fsdecode(os.path.join(os.fsencode(w.dir), b'ne\x1b\xffbyte.dll')), ne)


# --- what stands at the thumbnailer's OUTPUT ----------------------------------------------------------

def output_entry(kind):
    """OUTPUT is a device node (made here, never the real /dev/null), a FIFO, an empty file with a
    second hard link, or a link to a file elsewhere."""
    def setup(w):
        out = folder(w, 'out')
        target = os.path.join(out, 'thumb.png')
        if kind == 'device':
            if os.geteuid() != 0:
                raise Skip('making a device node needs root')
            os.mknod(target, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        elif kind == 'fifo':
            os.mkfifo(target)
        elif kind == 'hardlink':
            write(target, b'')
            os.link(target, os.path.join(out, 'other-name.png'))
        elif kind == 'symlink':
            elsewhere = write(os.path.join(folder(w, 'elsewhere'), 'kept.png'), b'')
            os.symlink(elsewhere, target)
            w.before['kept'] = (os.lstat(elsewhere), b'')
            w.values['kept'] = elsewhere
        w.values['target'] = target
        w.before['target'] = (os.lstat(target), b'' if kind == 'hardlink' else None)
        w.values['in'] = os.path.join(w.ctx.fixtures, 'pe32/icons7.dll')
    return setup


def png_icon(**shape):
    """An icon file of one 32 x 32 PNG image whose IDAT stream is cut in three, with the fault
    `shape` names; the runner's own checking reader must refuse it (or take it, when sound)."""
    def build(w):
        image = crafted.png(32, 32, idats=3, **shape)
        problems = crafted.png_problems(image)
        if bool(problems) != bool(shape):
            raise Skip('the crafted PNG is not what the row needs: %s' % (problems or 'sound'))
        w.values['problems'] = '; '.join(problems) or 'none'
        return crafted.icon_file([image])
    return build


def thumbnail_reference(size):
    def setup(w):
        ref = os.path.join(folder(w, 'reference'), 'thumb.png')
        done = run([w.ctx.thumbnailer, '-s', size, w.values['in'], ref])
        if done.code != 0:
            raise Skip('the reference thumbnail failed (exit %d)' % done.code)
        data = read(ref)
        w.values['thumb'] = os.path.join(w.values['out'], 'thumb.png')
        w.reference = lambda name: data if name == 'thumb.png' else None
    return setup


def every_fixture(w):
    """Every fixture file that holds an icon, as the thumbnailer's inputs."""
    inputs = []
    for sub in ('ico', 'pe32', 'pe64', 'ne', 'large', 'damaged'):
        for name in sorted(os.listdir(os.path.join(w.ctx.fixtures, sub))):
            inputs.append(os.path.join(w.ctx.fixtures, sub, name))
    out = folder(w, 'out')
    w.inputs = [{'in': path, 'thumb': os.path.join(out, 'thumb.png')} for path in inputs]


# --- kills ---------------------------------------------------------------------------------------

def fresh_folder(w):
    """Before each kill: the output folder new and empty."""
    shutil.rmtree(w.values['out'], ignore_errors=True)
    os.makedirs(w.values['out'])


def earlier_files(w):
    """Before each kill: every name of the run already holds an earlier file of other bytes."""
    shutil.rmtree(w.values['out'], ignore_errors=True)
    os.makedirs(w.values['out'])
    for n in range(2000):
        write(os.path.join(w.values['out'], 'icon%04d.ico' % n), b'an earlier file %d\n' % n)


def old_or_new(w):
    """A name holds its earlier bytes or the new icon's."""
    new = w.reference

    def reference(name):
        m = re.fullmatch(r'icon(\d{4})\.ico', name)
        return (b'an earlier file %d\n' % int(m.group(1)), new(name)) if m and new(name) else None
    w.reference = reference
