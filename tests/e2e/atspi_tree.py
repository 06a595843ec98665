#!/usr/bin/python3
# What a screen reader finds in the running program, through AT-SPI (the Atspi GObject bindings
# of the system's python3): the accessibility tree of the main window, its roles, names, values
# and states, and the board as a list of its icons.
#
#   atspi_tree.py tree <pid>   batch mode, a full first page of icons120.dll on show: prints
#                              the tree (role and name of each node, indented) and checks it
#   atspi_tree.py images <pid> <count> <chosen>   the window of an icon's images (our own
#                              addition): prints its tree and checks its list of <count>
#                              images, each named for its number, image <chosen> (from 1)
#                              alone selected, and its buttons by name
#   atspi_tree.py pick <pid>   individual mode: gives the board the focus, moves its frame to
#                              icon 3 by the keyboard (xdotool) and checks that the focus was
#                              announced; picks icon 7 through its list item's default action
#                              and checks that it, and only it, is selected, and announced so
#
# Exits 0 when every check holds, 1 with a line per failed check otherwise.
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The bindings' interface getters are marked deprecated in favour of casts; they still work.
warnings.simplefilter("ignore", DeprecationWarning)

CAPTION = "Morvane.exe Ver 2.0 / 2001.11"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def poll(find, seconds=30):
    """The first true answer of find() within the time, polling every 0.1 s; None otherwise."""
    deadline = time.monotonic() + seconds
    while True:
        answer = find()
        if answer or time.monotonic() >= deadline:
            return answer
        time.sleep(0.1)


def children(node):
    try:
        return [node.get_child_at_index(i) for i in range(node.get_child_count())]
    except GLib.Error:
        return []


def role(node):
    return node.get_role_name()


def name(node):
    return node.get_name() or ""


def main_window(pid, caption=CAPTION):
    """The window of process pid titled caption (the main window unless another is named)."""
    def find():
        desktop = Atspi.get_desktop(0)
        for app in children(desktop):
            if app is None or app.get_process_id() != pid:
                continue
            for window in children(app):
                if window is not None and name(window) == caption:
                    return window
        return None

    return poll(find)


def walk(node, depth=0, out=None):
    """Every node below node (depth first) with its depth."""
    out = [] if out is None else out
    out.append((depth, node))
    for child in children(node):
        if child is not None:
            walk(child, depth + 1, out)
    return out


def states(node):
    state_set = node.get_state_set()
    return {s.value_nick for s in state_set.get_states()}


def text_of(node):
    """The node's text without the line break that ends the last line of a memo."""
    text = node.get_text_iface()
    return text.get_text(0, text.get_character_count()).removesuffix("\n") if text else None


def find(nodes, want_role, want_name):
    return [n for _, n in nodes if role(n) == want_role and name(n) == want_name]


def one(nodes, want_role, want_name):
    found = find(nodes, want_role, want_name)
    check(len(found) == 1, f"expected one {want_role} named {want_name!r}, found {len(found)}")
    return found[0] if found else None


def board_items(window):
    board = [n for _, n in walk(window) if role(n) == "list" and name(n) == "アイコン一覧"]
    return board[0] if board else None, [c for c in children(board[0])] if board else []


def check_tree(window):
    nodes = walk(window)
    for depth, node in nodes:
        if depth <= 3 or role(node) != "list item" or name(node).startswith(("アイコン 1 ", "アイコン 50 ")):
            print(f"{'  ' * depth}{role(node)} {name(node)!r}")
    print(f"(and {sum(1 for _, n in nodes if role(n) == 'list item')} list items in all)")

    check(role(window) == "frame", f"the main window is a {role(window)}, not a frame")
    # The counters: their text and what they count.
    for counter, text in (("Icon数", "120"), ("FileN", "1 / 1")):
        node = one(nodes, "text", counter)
        if node is not None:
            check(text_of(node) == text, f"the counter {counter} reads {text_of(node)!r}, expected {text!r}")
            check("editable" not in states(node), f"the counter {counter} is editable")
    # The serial controls, named from their labels; the bars with their values.
    for label, value, low, high, text in (("桁　数", 3, 1, 6, "3"), ("初期番号", 0, 0, 999, "000")):
        box = one(nodes, "text", label)
        if box is not None:
            check(text_of(box) == text, f"the number box {label} reads {text_of(box)!r}")
        bar = one(nodes, "scroll bar", label)
        if bar is not None:
            v = bar.get_value_iface()
            got = (v.get_current_value(), v.get_minimum_value(), v.get_maximum_value()) if v else None
            check(got == (value, low, high), f"the scroll bar {label} has value, min, max {got}")
    selector = one(nodes, "spin button", "設定ファイル選択")
    if selector is not None:
        v = selector.get_value_iface()
        got = (v.get_current_value(), v.get_minimum_value(), v.get_maximum_value()) if v else None
        check(got == (1, 1, 1), f"the file selector has value, min, max {got}")
    group = one(nodes, "panel", "全数一括保存")
    one(nodes, "push button", "保存実行")
    one(nodes, "push button", "次ページへ")
    check(not find(nodes, "push button", "前ページへ"), "the hidden previous-page arrow is shown to screen readers")
    status = one(nodes, "status bar", "表示中ファイル名")
    if status is not None:
        inside = [(role(n), name(n)) for n in children(status)]
        check(len(inside) == 1 and inside[0][0] == "label" and inside[0][1].endswith("/PE32/ICONS120.DLL"),
              f"the status bar holds {inside}, expected the path alone")
    # Hidden controls are not there: the individual-mode text (Memo4) in batch mode, the list
    # of files, the 51st image.
    if group is not None:
        inside = [role(n) for n in children(group)]
        check(inside.count("text") == 2 and inside.count("scroll bar") == 2,
              f"the group box holds {inside}, expected the two number boxes, the two bars, the labels, the button")
    check(not [n for _, n in nodes if role(n) in ("list", "list box") and name(n) != "アイコン一覧"],
          "a hidden list is shown to screen readers")
    check(not [n for _, n in nodes if "M\ne\nm" in (text_of(n) or "")], "the hidden Memo4 is shown to screen readers")
    # Every control that takes input or shows a value has a name.
    for _, node in nodes:
        if role(node) in ("text", "push button", "scroll bar", "spin button", "list", "list item"):
            check(name(node) != "", f"a {role(node)} without a name")

    board, items = board_items(window)
    if not check(board is not None, "no list named アイコン一覧"):
        return
    check(len(items) == 50, f"the board lists {len(items)} icons, expected 50")
    check("focusable" in states(board), f"the board is not focusable: {sorted(states(board))}")
    frame = window.get_extents(Atspi.CoordType.SCREEN)
    for i, item in enumerate(items):
        check(role(item) == "list item", f"item {i} is a {role(item)}")
        check(name(item) == f"アイコン {i + 1} / 120", f"item {i} is named {name(item)!r}")
        s = states(item)
        check({"selectable", "focusable"} <= s and "selected" not in s, f"item {i} has the states {sorted(s)}")
        box = item.get_extents(Atspi.CoordType.SCREEN)
        # Slot i's image: 48 pixels apart in rows of ten, inside the window.
        if i in (0, 6, 49):
            check(box.width >= 32 and box.height >= 32, f"item {i} is {box.width} x {box.height}")
            check(frame.x <= box.x and box.x + box.width <= frame.x + frame.width
                  and frame.y <= box.y and box.y + box.height <= frame.y + frame.height,
                  f"item {i} at {box.x},{box.y} lies outside the window at {frame.x},{frame.y}")
    if len(items) == 50:
        a = items[0].get_extents(Atspi.CoordType.SCREEN)
        b = items[6].get_extents(Atspi.CoordType.SCREEN)
        c = items[49].get_extents(Atspi.CoordType.SCREEN)
        check((b.x - a.x, b.y - a.y) == (288, 0) and (c.x - a.x, c.y - a.y) == (432, 192),
              f"items 7 and 50 lie at {b.x - a.x},{b.y - a.y} and {c.x - a.x},{c.y - a.y} from item 1")
    action = items[6].get_action_iface() if len(items) > 6 else None
    check(action is not None and action.get_n_actions() >= 1, "item 7 has no action")


def check_pick(window):
    nodes = walk(window)
    one(nodes, "panel", "個別保存")
    check(not find(nodes, "scroll bar", "桁　数"), "the hidden width bar is shown in individual mode")
    instruction = [n for _, n in nodes if role(n) == "text" and (text_of(n) or "").startswith("保存したいＩＣＯ画像")]
    check(len(instruction) == 1, "the individual-mode instruction is not there")
    board, items = board_items(window)
    if not check(len(items) == 50, f"the board lists {len(items)} icons, expected 50"):
        return

    announced = []
    listener = Atspi.EventListener.new(lambda event: announced.append((event.type, event.detail1, name(event.source))))
    listener.register("object:state-changed:selected")
    listener.register("object:state-changed:focused")

    def heard(event):
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and event not in announced:
            GLib.MainContext.default().iteration(False)
            time.sleep(0.05)
        return event in announced

    # The focus frame by the keyboard: the board takes the focus, Right twice frames icon 3.
    board.get_component_iface().grab_focus()
    check(poll(lambda: "focused" in states(board), 10), f"the board did not take the focus: {sorted(states(board))}")
    # The focus goes on from the board to its framed item.
    check(heard(("object:state-changed:focused", 1, "アイコン 1 / 120")), "no state-changed:focused event for item 1")
    check(announced and announced[-1][:2] == ("object:state-changed:focused", 1),
          f"the focus ended elsewhere than on an item: {announced}")
    subprocess.run(["xdotool", "key", "--delay", "100", "Right", "Right"], check=True)
    check(heard(("object:state-changed:focused", 1, "アイコン 3 / 120")), "no state-changed:focused event for item 3")
    check("focused" in states(items[2]) and "focused" not in states(items[0]),
          f"item 3 is not the focused one: {sorted(states(items[2]))}")

    action = items[6].get_action_iface()
    print(f"item 7 {name(items[6])!r}: action 0 {action.get_action_name(0)!r}")
    action.do_action(0)

    def picked():
        GLib.MainContext.default().iteration(False)
        return "selected" in states(items[6])
    check(poll(picked, 15), f"item 7 is not selected after its action: {sorted(states(items[6]))}")
    others = [i for i, item in enumerate(items) if i != 6 and "selected" in states(item)]
    check(not others, f"items {others} are selected too")
    check(heard(("object:state-changed:selected", 1, "アイコン 7 / 120")), "no state-changed:selected event for item 7")
    listener.deregister("object:state-changed:selected")
    listener.deregister("object:state-changed:focused")
    print(f"events: {announced}")


IMAGES_CAPTION = "Morvane.exe　アイコンの画像"


def check_images(window, count, chosen):
    nodes = walk(window)
    for depth, node in nodes:
        print(f"{'  ' * depth}{role(node)} {name(node)!r}")
    check(role(window) == "frame", f"the images window is a {role(window)}, not a frame")
    tiles = one(nodes, "list", "画像一覧")
    items = children(tiles) if tiles is not None else []
    check(len(items) == count, f"the list has {len(items)} images, expected {count}")
    for i, item in enumerate(items):
        check(role(item) == "list item", f"image {i + 1} is a {role(item)}")
        check(name(item).startswith(f"画像 {i + 1} / {count}、"), f"image {i + 1} is named {name(item)!r}")
        selected = "selected" in states(item)
        check(selected == (i + 1 == chosen), f"image {i + 1} is {'' if selected else 'not '}selected")
    if len(items) >= chosen:
        print(f"image {chosen}: {name(items[chosen - 1])!r}")
        action = items[chosen - 1].get_action_iface()
        names = [action.get_action_name(i) for i in range(action.get_n_actions())] if action is not None else []
        print(f"image {chosen}: actions {names!r}")
        check("Copy" in names, f"image {chosen} has no Copy action: {names!r}")
    for button in ("PNG保存", "ICO保存", "コピー", "閉じる"):
        one(nodes, "push button", button)
    labels = [n for _, n in nodes if role(n) == "label" and name(n).startswith("アイコン ")]
    check(len(labels) == 1, f"no label naming the icon: {[name(n) for _, n in nodes if role(n) == 'label']}")


def main():
    phase, pid = sys.argv[1], int(sys.argv[2])
    Atspi.init()
    if phase == "images":
        window = main_window(pid, IMAGES_CAPTION)
        if window is None:
            print(f"FAIL: no accessible window titled {IMAGES_CAPTION!r} of process {pid}")
            return 1
        check_images(window, int(sys.argv[3]), int(sys.argv[4]))
        for failure in failures:
            print(f"FAIL: {failure}")
        return 1 if failures else 0
    window = main_window(pid)
    if window is None:
        print(f"FAIL: no accessible window titled {CAPTION!r} of process {pid}")
        return 1
    {"tree": check_tree, "pick": check_pick}[phase](window)
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
