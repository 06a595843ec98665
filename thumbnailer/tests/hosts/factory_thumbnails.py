"""GNOME's thumbnail factory (gnome-desktop 4, through GObject introspection) makes and saves the
thumbnails of the files given, at 128 (normal) and 256 (large) pixels, as Nautilus does: it finds
the thumbnailer in $XDG_DATA_DIRS/thumbnailers, runs it under bubblewrap, and saves the result
in $XDG_CACHE_HOME/thumbnails. Each saved thumbnail must show the file's first icon.
Usage: factory_thumbnails.py FILE:MIME..."""
import os
import sys

import gi

gi.require_version("GnomeDesktop", "4.0")
from gi.repository import Gio, GnomeDesktop  # noqa: E402

# The shared checker is imported from the source tree, which is left as it is: no bytecode cache.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import thumbnail_pixels  # noqa: E402

cache = os.environ["XDG_CACHE_HOME"]
sizes = [(GnomeDesktop.DesktopThumbnailSize.NORMAL, 128, "normal"), (GnomeDesktop.DesktopThumbnailSize.LARGE, 256, "large")]
wrong = []
made = 0
for argument in sys.argv[1:]:
    path, mime = argument.rsplit(":", 1)
    uri = Gio.File.new_for_path(path).get_uri()
    mtime = int(os.stat(path).st_mtime)
    for size, pixels, folder in sizes:
        factory = GnomeDesktop.DesktopThumbnailFactory.new(size)
        if not factory.can_thumbnail(uri, mime, mtime):
            wrong.append(f"{path} ({mime}): the factory has no thumbnailer for it")
            continue
        try:
            pixbuf = factory.generate_thumbnail(uri, mime, None)
        except Exception as error:
            wrong.append(f"{path} at {pixels}: {error}")
            continue
        factory.save_thumbnail(pixbuf, uri, mtime, None)
        saved = GnomeDesktop.desktop_thumbnail_path_for_uri(uri, size)
        if not saved.startswith(os.path.join(cache, "thumbnails", folder) + "/"):
            wrong.append(f"{path}: saved at {saved}, outside {cache}")
        if factory.lookup(uri, mtime) != saved:
            wrong.append(f"{path} at {pixels}: the factory does not find its own thumbnail")
        found = thumbnail_pixels.problems(saved, pixels)
        wrong.extend(found)
        made += not found
print("\n".join(wrong) if wrong else f"PASS: GNOME's thumbnail factory saved {made} thumbnails showing each file's first icon")
sys.exit(1 if wrong else 0)
