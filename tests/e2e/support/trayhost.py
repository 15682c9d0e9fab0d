"""A desktop's tray host for the end-to-end tests: a StatusNotifier watcher on the session bus
with a host registered, so the program shows its tray icon as a StatusNotifierItem, and the
entries of that icon's menu chosen as a person chooses them in the panel.

The watcher runs in a process of its own (python3 trayhost.py) and prints each item that
registers, as "item SERVICE PATH", one a line."""
import select
import subprocess
import sys
import time

import dbus

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
INTROSPECTION = """<node>
 <interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
 </interface>
 <interface name="org.freedesktop.DBus.Properties">
  <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/>
   <arg type="v" direction="out"/></method>
  <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
 </interface>
 <interface name="org.freedesktop.DBus.Introspectable">
  <method name="Introspect"><arg type="s" direction="out"/></method>
 </interface>
</node>"""


class TrayHost:
    def __init__(self):
        self.process = subprocess.Popen(["/usr/bin/python3", __file__], stdout=subprocess.PIPE,
                                        text=True)
        if self.process.stdout.readline().strip() != "ready":
            raise RuntimeError("the tray host did not take its name on the session bus")
        self.items = []

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(5)

    def item(self, timeout=30):
        """The first item that registered: (service, path)."""
        if not self.items:
            ready, _, _ = select.select([self.process.stdout], [], [], timeout)
            line = self.process.stdout.readline().split() if ready else []
            if len(line) != 3 or line[0] != "item":
                raise RuntimeError("no tray item registered")
            self.items.append((line[1], line[2]))
        return self.items[0]

    def choose(self, label, timeout=20):
        """Chooses the entry of the icon's menu that shows label."""
        bus = dbus.SessionBus()
        service, path = self.item()
        end = time.monotonic() + timeout
        while True:
            properties = dbus.Interface(bus.get_object(service, path),
                                        "org.freedesktop.DBus.Properties")
            menu_path = properties.Get(ITEM, "Menu")
            menu = dbus.Interface(bus.get_object(service, menu_path), MENU)
            _, layout = menu.GetLayout(0, -1, dbus.Array([], signature="s"))
            for child in layout[2]:
                entry_id, entry = int(child[0]), child[1]
                if str(entry.get("label", "")).replace("&", "") == label:
                    menu.Event(entry_id, "clicked", dbus.Int32(0, variant_level=1),
                               dbus.UInt32(0))
                    return
            if time.monotonic() > end:
                raise AssertionError("the tray menu has no entry %r" % label)
            time.sleep(0.2)


def _serve():
    import dbus.service
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()

    class Watcher(dbus.service.Object):
        def __init__(self):
            super().__init__(bus, "/StatusNotifierWatcher")
            self.items = []

        @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
        def RegisterStatusNotifierItem(self, service_or_path, sender=None):
            if service_or_path.startswith("/"):
                service, path = sender, service_or_path
            else:
                service, path = service_or_path, "/StatusNotifierItem"
            self.items.append(service + path)
            print("item", service, path, flush=True)
            self.StatusNotifierItemRegistered(service + path)

        @dbus.service.method(WATCHER, in_signature="s")
        def RegisterStatusNotifierHost(self, service):
            pass

        @dbus.service.signal(WATCHER, signature="s")
        def StatusNotifierItemRegistered(self, item):
            pass

        # Qt reads the watcher through its introspection, properties included, which
        # dbus-python leaves out of the one it makes.
        @dbus.service.method(dbus.INTROSPECTABLE_IFACE, out_signature="s")
        def Introspect(self):
            return INTROSPECTION

        @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
        def Get(self, interface, name):
            return self.GetAll(interface)[name]

        @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
        def GetAll(self, interface):
            return {"IsStatusNotifierHostRegistered": True,
                    "ProtocolVersion": dbus.Int32(0),
                    "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s")}

    watcher = Watcher()  # noqa: F841 (kept alive by the loop)
    name = dbus.service.BusName(WATCHER, bus)  # noqa: F841 (the name goes with the object)
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    sys.exit(_serve())
