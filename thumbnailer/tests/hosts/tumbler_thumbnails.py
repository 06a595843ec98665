"""Asks tumbler, the thumbnail service of Thunar and other Xfce programs, for thumbnails over
D-Bus (org.freedesktop.thumbnails.Thumbnailer1): Queue the files' URIs in one flavour, then
wait for Ready naming them (Error or a Finished without them is a failure), and check what
tumbler saved in $XDG_CACHE_HOME/thumbnails/<flavour>.
Usage: tumbler_thumbnails.py FLAVOUR SIZE FILE:MIME..."""
import hashlib
import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

# The shared checker is imported from the source tree, which is left as it is: no bytecode cache.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import thumbnail_pixels  # noqa: E402

NAME = "org.freedesktop.thumbnails.Thumbnailer1"
PATH = "/org/freedesktop/thumbnails/Thumbnailer1"
flavour, size = sys.argv[1], int(sys.argv[2])
files = [argument.rsplit(":", 1) for argument in sys.argv[3:]]
uris = [Gio.File.new_for_path(path).get_uri() for path, _ in files]

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
loop = GLib.MainLoop()
state = {"handle": None, "ready": set(), "errors": [], "finished": False}


def on_signal(connection, sender, path, interface, signal, parameters):
    values = parameters.unpack()
    if values[0] != state["handle"]:
        return
    if signal == "Ready":
        state["ready"].update(values[1])
    elif signal == "Error":
        state["errors"].append(f"{values[1]}: error {values[2]}: {values[3]}")
    elif signal == "Finished":
        state["finished"] = True
        loop.quit()


bus.signal_subscribe(NAME, "org.freedesktop.thumbnails.Thumbnailer1", None, PATH, None, Gio.DBusSignalFlags.NONE, on_signal)
reply = bus.call_sync(NAME, PATH, "org.freedesktop.thumbnails.Thumbnailer1", "Queue",
                      GLib.Variant("(asasssu)", (uris, [mime for _, mime in files], flavour, "default", 0)),
                      GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, 10000, None)
state["handle"] = reply.unpack()[0]
GLib.timeout_add_seconds(120, loop.quit)
loop.run()

wrong = list(state["errors"])
if not state["finished"]:
    wrong.append("tumbler did not finish within two minutes")
cache = os.path.join(os.environ["XDG_CACHE_HOME"], "thumbnails", flavour)
for uri in uris:
    if uri not in state["ready"]:
        wrong.append(f"{uri}: not Ready")
        continue
    saved = os.path.join(cache, hashlib.md5(uri.encode()).hexdigest() + ".png")
    wrong.extend(thumbnail_pixels.problems(saved, size))
print("\n".join(wrong) if wrong else f"PASS: tumbler made {len(uris)} {flavour} thumbnails ({size} px) showing each file's first icon")
sys.exit(1 if wrong else 0)
