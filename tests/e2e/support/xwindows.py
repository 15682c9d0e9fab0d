"""The X side of the end-to-end tests: raising a program's windows and taking screenshots.

There is no window manager on the test display, so windows stack in the order they were
mapped and keys go to the window under the pointer. Before a test drives one of two
programs, it raises that program's windows (found by their _NET_WM_PID).
"""
import ctypes
import os
import subprocess

_x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                            ctypes.POINTER(ctypes.c_ulong),
                            ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                            ctypes.POINTER(ctypes.c_uint)]
_x11.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
    ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_void_p)]
_x11.XRaiseWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

_display = None


def _open():
    global _display
    if _display is None:
        _display = _x11.XOpenDisplay(os.environ["DISPLAY"].encode())
        if not _display:
            raise RuntimeError("cannot open display %s" % os.environ["DISPLAY"])
    return _display


def _pid_of(display, window, atom):
    actual_type = ctypes.c_ulong()
    actual_format = ctypes.c_int()
    items = ctypes.c_ulong()
    after = ctypes.c_ulong()
    data = ctypes.c_void_p()
    status = _x11.XGetWindowProperty(display, window, atom, 0, 1, 0, 6,  # XA_CARDINAL
                                     ctypes.byref(actual_type), ctypes.byref(actual_format),
                                     ctypes.byref(items), ctypes.byref(after),
                                     ctypes.byref(data))
    if status != 0 or not data.value:
        return None
    try:
        if items.value < 1 or actual_format.value != 32:
            return None
        return ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0]
    finally:
        _x11.XFree(data)


def windows_of(pid):
    """The top-level windows of a process."""
    display = _open()
    root = _x11.XDefaultRootWindow(display)
    atom = _x11.XInternAtom(display, b"_NET_WM_PID", 1)
    if not atom:
        return []
    parent = ctypes.c_ulong()
    root_return = ctypes.c_ulong()
    children = ctypes.POINTER(ctypes.c_ulong)()
    count = ctypes.c_uint()
    if not _x11.XQueryTree(display, root, ctypes.byref(root_return), ctypes.byref(parent),
                           ctypes.byref(children), ctypes.byref(count)):
        return []
    found = [children[i] for i in range(count.value)
             if _pid_of(display, children[i], atom) == pid]
    if children:
        _x11.XFree(children)
    return found


def raise_windows(pid):
    """Puts the process's windows on top of every other window."""
    display = _open()
    for window in windows_of(pid):
        _x11.XRaiseWindow(display, window)
    _x11.XSync(display, 0)


def screenshot(path, size):
    """A PNG of the whole display; size is "WIDTHxHEIGHT"."""
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size", size,
                    "-i", os.environ["DISPLAY"], "-frames:v", "1", path],
                   check=False, stdin=subprocess.DEVNULL)
