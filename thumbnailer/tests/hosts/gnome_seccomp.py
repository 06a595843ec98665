"""Writes the seccomp filter that GNOME's thumbnail factory gives bubblewrap (as BPF, for
bwrap --seccomp FD): every system call allowed but those that a sandboxed thumbnailer has no
business making, which fail with EPERM, and sockets of families other than unix, inet, inet6 and
netlink, which fail with EAFNOSUPPORT. Usage: gnome_seccomp.py OUTPUT"""
import errno
import socket
import sys
import termios

import seccomp

denied = [
    "syslog", "uselib", "personality", "acct", "modify_ldt", "quotactl",
    "add_key", "keyctl", "request_key",
    "move_pages", "mbind", "get_mempolicy", "set_mempolicy", "migrate_pages",
    "unshare", "mount", "pivot_root",
    "perf_event_open", "ptrace",
]
CLONE_NEWUSER = 0x10000000

# For the machine's own architecture only, as GNOME builds it for a program of that architecture.
f = seccomp.SyscallFilter(defaction=seccomp.ALLOW)
for name in denied:
    f.add_rule(seccomp.ERRNO(errno.EPERM), name)
f.add_rule(seccomp.ERRNO(errno.EPERM), "clone", seccomp.Arg(0, seccomp.MASKED_EQ, CLONE_NEWUSER, CLONE_NEWUSER))
f.add_rule(seccomp.ERRNO(errno.EPERM), "ioctl", seccomp.Arg(1, seccomp.MASKED_EQ, 0xFFFFFFFF, termios.TIOCSTI))
families = [getattr(socket, n) for n in ("AF_AX25", "AF_IPX", "AF_APPLETALK", "AF_NETROM", "AF_BRIDGE", "AF_ATMPVC",
                                          "AF_X25", "AF_ROSE", "AF_DECnet", "AF_NETBEUI", "AF_SECURITY", "AF_KEY")
            if hasattr(socket, n)]
# Where sockets are made through socketcall (i386) these rules cannot be written; GNOME goes on
# without them there, and so does this filter.
rules = [seccomp.Arg(0, seccomp.EQ, family) for family in families] + [seccomp.Arg(0, seccomp.GE, socket.AF_NETLINK + 1)]
for rule in rules:
    try:
        f.add_rule_exactly(seccomp.ERRNO(errno.EAFNOSUPPORT), "socket", rule)
    except RuntimeError:
        pass
with open(sys.argv[1], "wb") as out:
    f.export_bpf(out)
