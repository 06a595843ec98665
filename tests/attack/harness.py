"""Running the real programs for the attack table: a child's exit, output, time and peak memory;
kills at chosen moments; what a folder holds afterwards."""
import fnmatch
import os
import resource
import signal
import subprocess
import tempfile
import time
from dataclasses import dataclass

# What a save or the thumbnailer may leave behind when something goes wrong: the save's
# temporaries (".~"), the platform's own temporary names ("$" at the end) and the thumbnailer's.
LITTER = ('.~*', '*$', '.morvane-thumbnail-*')


class Skip(Exception):
    """A row this machine cannot run; its message names the cause."""


@dataclass
class Outcome:
    code: int            # the exit status, or 128 + the signal that ended the child
    stdout: bytes
    stderr: bytes
    wall: float
    cpu: float           # user + system seconds of the child
    rss_kib: int         # the child's peak resident set
    timed_out: bool

    def text(self):
        return self.stderr.decode('utf-8', 'backslashreplace')


def _limits(nofile, memory, size):
    def apply():
        if nofile is not None:
            resource.setrlimit(resource.RLIMIT_NOFILE, (nofile, nofile))
        if memory is not None:
            resource.setrlimit(resource.RLIMIT_AS, (memory, memory))
        if size is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return apply


def start(argv, cwd=None, env=None, user=None, nofile=None, memory=None, size=None, folder=None):
    """Starts argv; its standard output and error go to files in `folder`. `memory` and `size`
    cap the child's address space and the files it writes, in bytes, so that a fault of
    amplification cannot take the machine's memory or disk with it."""
    out = tempfile.TemporaryFile(dir=folder)
    err = tempfile.TemporaryFile(dir=folder)
    extra = {}
    if user is not None:
        extra = dict(user=user, group=user, extra_groups=[])
    child = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                             preexec_fn=_limits(nofile, memory, size), **extra)
    return child, out, err


def finish(child, out, err, begun, timeout, kill_after=None):
    """Waits for the child (killing it with SIGKILL after `kill_after` seconds, or at `timeout` as
    a hang guard) and collects what it did."""
    timed_out = False
    while True:
        pid, status, usage = os.wait4(child.pid, os.WNOHANG)
        if pid == child.pid:
            break
        elapsed = time.monotonic() - begun
        if kill_after is not None and elapsed >= kill_after:
            os.kill(child.pid, signal.SIGKILL)
            kill_after = None
            continue
        if elapsed > timeout:
            timed_out = True
            os.kill(child.pid, signal.SIGKILL)
            _, status, usage = os.wait4(child.pid, 0)
            break
        # Short sleeps first: a kill meant for the first milliseconds lands there.
        time.sleep(0.0002 if elapsed < 0.05 else 0.005)
    child.returncode = os.waitstatus_to_exitcode(status)
    code = child.returncode if child.returncode >= 0 else 128 - child.returncode
    wall = time.monotonic() - begun
    out.seek(0)
    err.seek(0)
    result = Outcome(code, out.read(), err.read(), wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, timed_out)
    out.close()
    err.close()
    return result


def run(argv, timeout=60, kill_after=None, **kwargs):
    begun = time.monotonic()
    child, out, err = start(argv, **kwargs)
    return finish(child, out, err, begun, timeout, kill_after)


def listing(folder):
    """The names in a folder, sorted; nothing when it is not there."""
    try:
        return sorted(os.listdir(folder))
    except FileNotFoundError:
        return []


def litter(folder):
    return [n for n in listing(folder) if any(fnmatch.fnmatch(n, p) for p in LITTER)]


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def write(path, data, mode=None):
    with open(path, 'wb') as f:
        f.write(data)
    if mode is not None:
        os.chmod(path, mode)
    return path


def mount_tmpfs(where, size):
    """Mounts a tmpfs of `size` at `where` and returns what takes it down again; Skip where it
    cannot be mounted."""
    os.makedirs(where, exist_ok=True)
    if os.geteuid() != 0:
        raise Skip('a small tmpfs needs root to mount')
    made = subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=%s,mode=0755' % size, 'tmpfs', where],
                          capture_output=True, text=True)
    if made.returncode != 0:
        raise Skip('cannot mount a tmpfs: %s' % made.stderr.strip())
    return lambda: subprocess.run(['umount', '-l', where], capture_output=True)


class ThrowawayUser:
    """A user made with useradd for the permission rows, removed at the end of the run."""

    def __init__(self):
        self.name, self.reason = None, None

    def get(self):
        if self.name is None and self.reason is None:
            if os.geteuid() != 0:
                self.reason = 'a second user needs root to make (useradd)'
            else:
                name = 'mvattack%d' % (os.getpid() % 100000)
                made = subprocess.run(['useradd', '--system', '--no-create-home', '--shell', '/usr/sbin/nologin',
                                       name], capture_output=True, text=True)
                if made.returncode != 0:
                    self.reason = 'useradd failed: %s' % made.stderr.strip()
                else:
                    self.name = name
        if self.name is None:
            raise Skip(self.reason)
        return self.name

    def remove(self):
        if self.name is not None:
            subprocess.run(['userdel', self.name], capture_output=True)
            self.name = None
