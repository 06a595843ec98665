#!/usr/bin/python3
"""A clipboard manager for the end-to-end tests, after the freedesktop ClipboardManager protocol.

It owns the CLIPBOARD_MANAGER selection. When the owner of CLIPBOARD converts CLIPBOARD_MANAGER to
SAVE_TARGETS (as Qt does when a program quits while it owns the clipboard), it reads the owner's
TARGETS, fetches each target (the ones the request's property lists, or all of them), INCR
transfers included, answers the request, takes CLIPBOARD and serves what it kept: a target of up
to 200000 bytes, what one request of python3-xlib carries (it serves without INCR). It keeps no
history and reads nothing else. On stdout: "ready" once it owns CLIPBOARD_MANAGER, then one line
per save ("saved image/png 257 ...").
"""
import array
import select
import sys
import time

from Xlib import X, Xatom, display
from Xlib.protocol import event

TIMEOUT_MS = 10000
SERVED_MAX = 200000

d = display.Display()
screen = d.screen()
win = screen.root.create_window(0, 0, 1, 1, 0, screen.root_depth,
                                event_mask=X.PropertyChangeMask)
atom = d.intern_atom
CLIPBOARD, MANAGER, SAVE_TARGETS = atom("CLIPBOARD"), atom("CLIPBOARD_MANAGER"), atom("SAVE_TARGETS")
TARGETS, MULTIPLE, TIMESTAMP, INCR = atom("TARGETS"), atom("MULTIPLE"), atom("TIMESTAMP"), atom("INCR")
DELETE, INSERT_SELECTION, INSERT_PROPERTY = atom("DELETE"), atom("INSERT_SELECTION"), atom("INSERT_PROPERTY")
TRANSFER = atom("_MORVANE_TEST_TRANSFER")
NOT_KEPT = {TARGETS, MULTIPLE, TIMESTAMP, SAVE_TARGETS, DELETE, INSERT_SELECTION, INSERT_PROPERTY}

kept = {}        # target -> (type, format, bytes)
owned_since = X.CurrentTime
pending = []     # events that came in while a transfer was waited for


def log(line):
    print(line, flush=True)


def next_event(wanted, timeout_ms=TIMEOUT_MS):
    """The next event for which wanted(e) holds; others wait in pending. None after the timeout."""
    deadline = time.monotonic() + timeout_ms / 1000
    while True:
        while d.pending_events():
            e = d.next_event()
            if wanted(e):
                return e
            pending.append(e)
        left = deadline - time.monotonic()
        if left <= 0:
            return None
        select.select([d], [], [], left)


def read_property(prop, delete=True):
    reply = win.get_full_property(prop, X.AnyPropertyType, sizehint=1 << 20)
    if delete:
        win.delete_property(prop)
        d.flush()
    return reply


def as_bytes(reply):
    if reply.format == 8:
        return bytes(reply.value) if not isinstance(reply.value, str) else reply.value.encode("latin-1")
    return array.array({16: "H", 32: "I"}[reply.format], reply.value).tobytes()


def convert(target, when):
    """The owner's CLIPBOARD as target: (type, format, bytes), or None where it refuses."""
    win.delete_property(TRANSFER)
    win.convert_selection(CLIPBOARD, target, TRANSFER, when)
    d.flush()
    e = next_event(lambda e: e.type == X.SelectionNotify and e.requestor == win and e.target == target)
    if e is None or e.property == X.NONE:
        return None
    reply = read_property(TRANSFER)
    if reply is None:
        return None
    if reply.property_type != INCR:
        return (reply.property_type, reply.format, as_bytes(reply))
    # INCR: the owner writes the data in parts, each once the last one was deleted; an empty part ends it.
    data, kind, fmt = b"", None, 8
    while True:
        e = next_event(lambda e: e.type == X.PropertyNotify and e.window == win
                       and e.atom == TRANSFER and e.state == X.PropertyNewValue)
        if e is None:
            return None
        part = read_property(TRANSFER)
        if part is None:
            return None
        kind, fmt = part.property_type, part.format
        chunk = as_bytes(part)
        if not chunk:
            return (kind, fmt, data)
        data += chunk


def unpack(kind, fmt, data):
    if fmt == 8:
        return data
    values = array.array({16: "H", 32: "I"}[fmt])
    values.frombytes(data)
    return values


def notify(req, prop):
    reply = event.SelectionNotify(time=req.time, requestor=req.requestor, selection=req.selection,
                                  target=req.target, property=prop)
    req.requestor.send_event(reply, event_mask=0)
    d.flush()


def save(req):
    """Answers a SAVE_TARGETS request: what the owner offers is fetched and kept, then CLIPBOARD is ours."""
    global kept, owned_since
    requestor = req.requestor
    wanted = None
    if req.property != X.NONE:
        listed = requestor.get_full_property(req.property, Xatom.ATOM)
        if listed is not None and listed.format == 32 and len(listed.value) > 0:
            wanted = list(listed.value)
    if wanted is None:
        offered = convert(TARGETS, req.time)
        wanted = list(unpack(*offered)) if offered is not None and offered[1] == 32 else []
    saved = {}
    for target in wanted:
        if target in NOT_KEPT or target in saved:
            continue
        got = convert(target, req.time)
        if got is not None:
            saved[target] = got
    kept = saved
    log("saved " + " ".join("%s %d" % (d.get_atom_name(t), len(v[2])) for t, v in saved.items()))
    notify(req, req.property if req.property != X.NONE else SAVE_TARGETS)
    if saved:
        win.set_selection_owner(CLIPBOARD, X.CurrentTime)
        d.flush()
        owned_since = req.time


def serve(req):
    """Answers a request for the CLIPBOARD this manager holds."""
    prop = req.property if req.property != X.NONE else req.target
    requestor = req.requestor
    if req.target == TARGETS:
        requestor.change_property(prop, Xatom.ATOM, 32, [TARGETS, TIMESTAMP] + list(kept))
    elif req.target == TIMESTAMP:
        requestor.change_property(prop, Xatom.INTEGER, 32, [owned_since])
    elif req.target in kept and len(kept[req.target][2]) <= SERVED_MAX:
        kind, fmt, data = kept[req.target]
        requestor.change_property(prop, kind, fmt, unpack(kind, fmt, data))
    else:
        prop = X.NONE
    notify(req, prop)


def main():
    global kept
    win.set_selection_owner(MANAGER, X.CurrentTime)
    d.flush()
    if d.get_selection_owner(MANAGER) != win:
        sys.exit("another program owns CLIPBOARD_MANAGER")
    log("ready")
    while True:
        e = pending.pop(0) if pending else d.next_event()
        if e.type == X.SelectionRequest:
            if e.selection == MANAGER and e.target == SAVE_TARGETS:
                save(e)
            elif e.selection == CLIPBOARD:
                serve(e)
            else:
                notify(e, X.NONE)
        elif e.type == X.SelectionClear and e.atom == CLIPBOARD:
            kept = {}
        elif e.type == X.SelectionClear and e.atom == MANAGER:
            sys.exit("lost CLIPBOARD_MANAGER")


if __name__ == "__main__":
    main()
