#!/usr/bin/python3
"""A stand-in for the desktop portal's screenshot service on the session bus it is started on.

It owns org.freedesktop.portal.Desktop and answers org.freedesktop.portal.Screenshot calls
as a desktop would, by the Response signal of a request object named after the caller and
its handle_token:
  --answer picture   a PNG of a known pattern (four coloured quarters) it wrote itself;
                     the Response goes out before the call's own reply, as a fast portal's may
  --answer refuse    response 2: the desktop does not allow it
  --answer cancel    response 1: the user closed the desktop's dialog
  --answer nothing   no Response at all (a dialog nobody answers)
It prints "ready" once it owns the name, then one line per call ("call TOKEN") and per
closed request ("closed PATH").

Usage: /usr/bin/python3 screenshot-portal.py --answer MODE --folder DIR [--size WxH]
"""
import argparse
import os
import struct
import sys
import zlib

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

BUS_NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
REQUEST = "org.freedesktop.portal.Request"

# The quarters, read row by row from the top left.
QUARTERS = ((230, 40, 40), (40, 200, 60), (40, 70, 230), (240, 220, 30))


def pattern_png(width, height):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
    rows = []
    for y in range(height):
        top = y < height // 2
        left = bytes(QUARTERS[0 if top else 2]) * (width // 2)
        right = bytes(QUARTERS[1 if top else 3]) * (width - width // 2)
        rows.append(b"\0" + left + right)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))


def say(line):
    print(line, flush=True)


class Request(dbus.service.Object):
    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, response, results):
        pass

    @dbus.service.method(REQUEST, in_signature="", out_signature="")
    def Close(self):
        say("closed " + self.__dbus_object_path__)
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus, answer, picture):
        super().__init__(bus, PATH)
        self.bus = bus
        self.answer = answer
        self.picture = picture
        self.count = 0

    @dbus.service.method("org.freedesktop.portal.Screenshot", in_signature="sa{sv}",
                         out_signature="o", sender_keyword="sender")
    def Screenshot(self, parent_window, options, sender=None):
        self.count += 1
        token = str(options.get("handle_token", "request%d" % self.count))
        path = "%s/request/%s/%s" % (PATH, sender.lstrip(":").replace(".", "_"), token)
        say("call " + token)
        request = Request(self.bus, path)
        if self.answer == "picture":
            request.Response(dbus.UInt32(0),
                             dbus.Dictionary({"uri": "file://" + self.picture}, signature="sv"))
        elif self.answer == "refuse":
            GLib.idle_add(lambda: request.Response(dbus.UInt32(2),
                                                   dbus.Dictionary({}, signature="sv")) and False)
        elif self.answer == "cancel":
            GLib.idle_add(lambda: request.Response(dbus.UInt32(1),
                                                   dbus.Dictionary({}, signature="sv")) and False)
        return dbus.ObjectPath(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--answer", choices=("picture", "refuse", "cancel", "nothing"),
                        required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--size", default="640x400")
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split("x"))
    os.makedirs(args.folder, exist_ok=True)
    picture = os.path.join(os.path.abspath(args.folder), "Screenshot.png")
    with open(picture, "wb") as f:
        f.write(pattern_png(width, height))

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus, args.answer, picture)
    if bus.request_name(BUS_NAME, dbus.bus.NAME_FLAG_DO_NOT_QUEUE) != \
            dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
        print("the portal's name is taken", file=sys.stderr)
        return 1
    say("ready")
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    loop.run()
    del portal
    return 0


if __name__ == "__main__":
    sys.exit(main())
