#!/usr/bin/python3
# A screen reader's text queries on every text of the running program's main window, or of
# another of its windows (a file dialog), through AT-SPI's Text interface as Orca asks them: the
# whole text, then the character, word, sentence and line before, at and after the offsets -1
# (the end), 0, every offset inside, the end and one past it, for each boundary (and each
# granularity of get_string_at_offset).
#
#   atspi_text.py [--window <title>] [--type <text>] <pid> <text>...
#       each <text> a text that one of the window's text controls must hold, whole (e.g. "120"
#       for the icon counter). --window: the window titled so, in place of the main window.
#       --type: first types the text (xdotool) into the control with the focus, which must then
#       hold it, having told of each insertion (object:text-changed:insert) and caret move.
#
# Every query must answer within a few seconds (a query that does not reply is a failure, not a
# hung test) and with a piece of the whole text: its offsets inside the text and its content the
# text between them; the piece at an offset holds the character there; the pieces at successive
# offsets, joined, are the whole text, so no character is lost at the end or between pieces.
# Exits 0 when every check holds, 1 with a line per failed check otherwise.
import argparse
import subprocess
import sys
import time
import warnings

from atspi_tree import CAPTION, check, failures, main_window, role, name, poll, states, walk

from gi.repository import Atspi, GLib  # noqa: E402

warnings.simplefilter("ignore", DeprecationWarning)

# A reply within this time or the query failed (the bindings' own default waits 25 s).
REPLY_MS = 5000
BOUNDARIES = ("CHAR", "WORD_START", "WORD_END", "SENTENCE_START", "SENTENCE_END", "LINE_START", "LINE_END")
GRANULARITIES = ("CHAR", "WORD", "SENTENCE", "LINE", "PARAGRAPH")
SIDES = ("get_text_before_offset", "get_text_at_offset", "get_text_after_offset")


def query(label, call):
    """call()'s answer, or None with a failure when it raised or took longer than REPLY_MS."""
    started = time.monotonic()
    try:
        answer = call()
    except GLib.Error as error:
        check(False, f"{label}: {error.message}")
        return None
    took = time.monotonic() - started
    check(took < REPLY_MS / 1000, f"{label}: answered after {took:.1f} s")
    return answer


def check_piece(label, whole, piece):
    start, end = piece.start_offset, piece.end_offset
    check(0 <= start <= end <= len(whole), f"{label}: the piece {start}..{end} lies outside the text")
    check(piece.content == whole[start:end], f"{label}: {piece.content!r} is not the text at {start}..{end}")


def check_text(node, whole):
    """Every query on node, whose text is whole; False when one had no answer."""
    text = node.get_text_iface()
    label = f"{role(node)} {name(node)!r}"
    count = query(f"{label} character count", text.get_character_count)
    if not check(count == len(whole), f"{label}: {count} characters, expected {len(whole)} ({whole!r})"):
        return count is not None
    for start, end in ((0, -1), (0, count)):
        got = query(f"{label} get_text({start}, {end})", lambda: text.get_text(start, end))
        check(got == whole, f"{label}: get_text({start}, {end}) is {got!r}, expected {whole!r}")
    offsets = sorted({-1, 0, count // 2, count, count + 1} | set(range(count)))
    for boundary in BOUNDARIES:
        kind = getattr(Atspi.TextBoundaryType, boundary)
        joined = ""
        for offset in offsets:
            for side in SIDES:
                where = f"{label} {side}({offset}, {boundary})"
                piece = query(where, lambda: getattr(text, side)(offset, kind))
                if piece is None:
                    return False  # the program is stuck or gone: the rest would only time out
                check_piece(where, whole, piece)
                if side != "get_text_at_offset" or not 0 <= offset < count:
                    continue
                check(piece.start_offset <= offset < piece.end_offset,
                      f"{where}: the piece {piece.start_offset}..{piece.end_offset} does not hold the offset")
                if piece.start_offset == len(joined):
                    joined += piece.content
        check(joined == whole, f"{label} {boundary}: the pieces at the offsets join to {joined!r}, not {whole!r}")
        # At the end (where a screen reader asks as the caret reaches it) a word, sentence or line
        # is the last one, whole.
        if boundary != "CHAR" and count and not whole.endswith("\n"):
            last = query(f"{label} at the end", lambda: text.get_text_at_offset(count, kind))
            if last is not None:
                check(last.end_offset == count and last.content and whole.endswith(last.content),
                      f"{label} {boundary} at the end: {last.content!r} ({last.start_offset}..{last.end_offset})")
    # The newer query. Qt's bridge may not offer it (Qt 6.4 does not): then it must refuse at once.
    for granularity in GRANULARITIES:
        kind = getattr(Atspi.TextGranularity, granularity)
        for offset in (-1, 0, count // 2, count, count + 1):
            started = time.monotonic()
            try:
                piece = text.get_string_at_offset(offset, kind)
                check_piece(f"{label} get_string_at_offset({offset}, {granularity})", whole, piece)
            except GLib.Error as error:
                took = time.monotonic() - started
                if not check(took < REPLY_MS / 1000 and "Did not receive a reply" not in error.message,
                             f"{label} get_string_at_offset({offset}, {granularity}): {error.message} after {took:.1f} s"):
                    return False
    return True


def type_into_focus(window, typed):
    """Types typed into the focused text control of window; checks what it said and now holds."""
    heard = []
    listener = Atspi.EventListener.new(lambda event: heard.append((event.type, event.source, event.any_data)))
    kinds = ("object:text-changed:insert", "object:text-caret-moved")
    for kind in kinds:
        listener.register(kind)
    subprocess.run(["xdotool", "type", "--delay", "10", typed], check=True)

    def holding():
        GLib.MainContext.default().iteration(False)
        for _, node in walk(window):
            iface = node.get_text_iface()
            if iface is not None and "focused" in states(node) and iface.get_text(0, -1) == typed:
                return node
        return None
    box = poll(holding, 15)
    deadline = time.monotonic() + 2  # the last events may still be on their way
    while time.monotonic() < deadline:
        GLib.MainContext.default().iteration(False)
        time.sleep(0.05)
    for kind in kinds:
        listener.deregister(kind)
    if not check(box is not None, f"no focused text control holds {typed!r} after typing it"):
        return
    inserted = "".join(str(data) for kind, source, data in heard if kind == kinds[0] and source == box)
    check(inserted == typed, f"{role(box)} {name(box)!r} told of the insertions {inserted!r}, not {typed!r}")
    moves = sum(1 for kind, source, _ in heard if kind == kinds[1] and source == box)
    check(moves >= len(typed), f"{role(box)} {name(box)!r} told of {moves} caret moves for {len(typed)} characters")
    print(f"typed {typed!r} into {role(box)} {name(box)!r}: {len(heard)} events")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--window", default=CAPTION)
    parser.add_argument("--type", dest="typed")
    parser.add_argument("pid", type=int)
    parser.add_argument("wanted", nargs="*")
    args = parser.parse_args()
    Atspi.init()
    Atspi.set_timeout(REPLY_MS, 30000)
    window = main_window(args.pid, args.window)
    if window is None:
        print(f"FAIL: no accessible window {args.window!r} of process {args.pid}")
        return 1
    if args.typed is not None:
        type_into_focus(window, args.typed)
    texts = []
    for _, node in walk(window):
        iface = node.get_text_iface()
        if iface is not None:
            whole = query(f"{role(node)} {name(node)!r} get_text", lambda: iface.get_text(0, -1))
            texts.append((node, whole or ""))
    for want in args.wanted:
        check(any(whole.rstrip("\n") == want for _, whole in texts),
              f"no text control holds {want!r}: {[whole for _, whole in texts]}")
    for node, whole in texts:
        print(f"{role(node)} {name(node)!r}: {whole!r}")
        if not check_text(node, whole):
            break
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
