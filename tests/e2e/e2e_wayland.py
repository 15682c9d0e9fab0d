"""End to end on a Wayland desktop: Lumora under weston (headless, a real compositor), driven
through the accessibility tree, with a stand-in desktop portal on the session bus. The
password is remembered from a first sign-in on X11 (no keys reach a headless compositor),
then the client signs in on Wayland, takes a screen capture through the portal (the portal's
pattern fills the selection window, seen in the compositor's own screenshot), says in the
chat when the desktop refuses, when there is no portal and when the portal does not answer,
says in the settings that the capture key works in Lumora's windows only, and a second start
brings the hidden window back and says that the compositor kept it behind. Then, on a weston
nested in the X server (the headless one has no pointer a test can drive), dragging the top bar
moves the window and then dragging the frame's corner resizes it, both through the compositor.

Usage (through CTest): a11y-session -- /usr/bin/python3 e2e_wayland.py SOURCE_DIR BIN_DIR OUT_DIR
Exit status: 0 passed, 1 failed, 77 when weston or Qt's Wayland platform is missing.
"""
import glob
import os
import shutil
import struct
import subprocess
import sys
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
sys.path.insert(0, HERE)

import pyatspi  # noqa: E402

import a11y  # noqa: E402
from e2e_relay import Notifications  # noqa: E402
from e2e_signin import Client, wait  # noqa: E402
from stack import PYTHON, Stack, end  # noqa: E402
from steps import Steps  # noqa: E402

WIDTH, HEIGHT = 1600, 1000
# The stand-in portal's quarters (tests/support/screenshot-portal.py), row by row.
QUARTERS = ((230, 40, 40), (40, 200, 60), (40, 70, 230), (240, 220, 30))
# The selection window dims the picture with black at alpha 100.
DIM = (255 - 100) / 255


def read_png(path):
    """Width, height, channels and the rows of an 8-bit RGB or RGBA PNG, read by hand."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    assert depth == 8 and colour in (2, 6), "unexpected PNG kind %d/%d" % (depth, colour)
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


ACCENT = (0x00, 0x99, 0xFF)


def find_top_bar(png):
    """Left, top and width of the main window's top bar: the first run of at least 300 pixels
    of the bar's colour, and where that run ends."""
    width, height, channels, rows = png
    one = bytes(ACCENT) + (b"\xff" if channels == 4 else b"")
    wanted = one * 300
    for y in range(height):
        row = rows[y]
        at = row.find(wanted)
        while at >= 0 and at % channels:
            at = row.find(wanted, at + 1)
        if at < 0:
            continue
        end = at
        while row[end:end + channels] == one:
            end += channels
        return at // channels, y, (end - at) // channels
    return None


def pixel(png, x, y):
    width, height, channels, rows = png
    return tuple(rows[y][x * channels:x * channels + 3])


class Weston:
    """weston, headless, on a socket of its own; --debug lets weston-screenshooter work."""

    def __init__(self, folder, backend="headless", size=(WIDTH, HEIGHT)):
        self.runtime = os.path.join(folder, "runtime")
        os.makedirs(self.runtime, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        self.socket = "lumora-wayland-%s-%d" % (backend, os.getpid())
        self.log = os.path.join(folder, "weston-%s.log" % backend)
        self.process = subprocess.Popen(
            ["weston", "--backend=%s-backend.so" % backend, "--socket=" + self.socket,
             "--use-pixman", "--width=%d" % size[0], "--height=%d" % size[1], "--debug",
             "--idle-time=0"],
            env=dict(os.environ, XDG_RUNTIME_DIR=self.runtime),
            stdout=subprocess.DEVNULL, stderr=open(self.log, "w"))
        wait(lambda: os.path.exists(os.path.join(self.runtime, self.socket)) or
             self.process.poll() is not None, "weston's socket", timeout=20)
        assert self.process.poll() is None, "weston ended (see %s)" % self.log

    def env(self):
        return {"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": self.socket,
                "QT_QPA_PLATFORM": "wayland"}

    def screenshot(self, path):
        """The compositor's own picture of its output."""
        folder = os.path.dirname(path)
        before = set(os.listdir(folder))
        subprocess.run(["weston-screenshooter"], cwd=folder, timeout=20, check=True,
                       env=dict(os.environ, **self.env()), capture_output=True)
        made = [n for n in set(os.listdir(folder)) - before if n.startswith("wayland-screenshot")]
        assert made, "weston-screenshooter wrote nothing"
        os.replace(os.path.join(folder, made[0]), path)
        return path

    def stop(self):
        end(self.process)


class Portal:
    """The stand-in screenshot portal, answering as told (or not running: no portal)."""

    def __init__(self, folder):
        self.folder = folder
        self.process = None

    def answer(self, mode):
        self.stop()
        if mode is None:
            return
        self.process = subprocess.Popen(
            [PYTHON, os.path.join(HERE, "..", "support", "screenshot-portal.py"), "--answer", mode,
             "--folder", self.folder, "--size", "%dx%d" % (WIDTH, HEIGHT)],
            stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline().strip()
        assert line == "ready", "the stand-in portal did not start (%r)" % line

    def stop(self):
        if self.process:
            end(self.process)
            self.process = None


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def main():
    source, bin_dir, out = sys.argv[1:4]
    if not shutil.which("weston") or not os.path.exists(
            "/usr/lib/x86_64-linux-gnu/qt5/plugins/platforms/libqwayland-generic.so"):
        print("SKIP: weston or qtwayland5 is not installed")
        return 77
    runner = Steps(out)
    stack = Stack(source, bin_dir)
    env_for = stack.client_env
    wayland = {}
    stack.client_env = lambda home: dict(env_for(home), **wayland)
    clients = {}
    state = {}

    x11_shot = runner.shot

    def shot(name, client=None):
        """The compositor's screenshot once it runs (failed steps too), else the X screen's."""
        if not state.get("weston"):
            return x11_shot(name, client)
        runner.count += 1
        path = os.path.join(out, "%02d-%s.png" % (runner.count, name))
        state["weston"].screenshot(path)
        return path

    runner.shot = shot

    def step_password_remembered_on_x11():
        a = Client(stack, "a", "zhangsan", settings=["login/rememberPassword=true"])
        a.sign_in("demo123")
        a.wait_label("connection", "在线", timeout=40)
        shot("x11-signed-in", a)
        stack.clients.remove(a.process)
        end(a.process, grace=15)

    def sign_in_remembered(a):
        """The sign-in window filled from the keyring, then 登录 pressed (no keys reach the
        compositor)."""
        a.find("frame", "Lumora 登录", timeout=60)
        assert a.checked("记住密码"), "the remembered password is not offered"
        field = a.find("password text")
        wait(lambda: a11y.text_of(field) not in ("", None), "the remembered password filled in",
             timeout=20)
        a11y.press(a.find("push button", "登录"))
        frame = a.find("frame", "Lumora", timeout=40)
        a.wait_label("connection", "在线", timeout=40)
        return frame

    def step_sign_in_on_wayland():
        state["weston"] = Weston(stack.dir)
        state["portal"] = Portal(os.path.join(stack.dir, "portal"))
        wayland.update(state["weston"].env())
        a = clients["a"] = Client(stack, "a", "zhangsan")
        sign_in_remembered(a)
        time.sleep(0.5)
        shot("wayland-signed-in")

    def step_capture_through_portal():
        a = clients["a"]
        state["portal"].answer("picture")
        a11y.press(a.find("page tab", "联系人"))
        a11y.press(a.find("list item", "李四"))
        a11y.press(a.find("push button", "截图", pred=showing))
        # The selection window, full screen, shows the portal's picture dimmed.
        end_time = time.monotonic() + 20
        while True:
            png = read_png(shot("capture-overlay"))
            got = [pixel(png, x, y) for x, y in ((WIDTH // 4, HEIGHT // 4 + 40),
                                                  (WIDTH * 3 // 4, HEIGHT // 4 + 40),
                                                  (WIDTH // 4, HEIGHT * 3 // 4),
                                                  (WIDTH * 3 // 4, HEIGHT * 3 // 4))]
            wanted = [tuple(round(c * DIM) for c in q) for q in QUARTERS]
            if all(abs(g - w) <= 12 for gs, ws in zip(got, wanted) for g, w in zip(gs, ws)):
                break
            if time.monotonic() > end_time:
                raise AssertionError("the selection window shows %r, wanted %r" % (got, wanted))
            time.sleep(0.5)

    def error_label(text, timeout=20):
        return clients["a"].find("label", text, timeout=timeout, pred=showing)

    def step_refused():
        a = clients["a"]
        state["portal"].answer("refuse")
        a11y.press(a.find("push button", "截图", pred=showing))
        error_label("桌面不允许截图")
        time.sleep(0.3)
        shot("capture-refused")

    def step_no_portal():
        a = clients["a"]
        state["portal"].answer(None)
        a11y.press(a.find("push button", "截图", pred=showing))
        error_label("没有可用的截图服务")
        shot("capture-no-portal")

    def capture_enabled():
        # Qt 5.15 gives screen readers no disabled state: the button says it waits instead.
        button = clients["a"].find("push button", "截图", pred=showing)
        return a11y._try(lambda: button.description, "") != "正在等待桌面截图…"

    def step_no_answer():
        a = clients["a"]
        state["portal"].answer("nothing")
        button = a.find("push button", "截图", pred=showing)
        a11y.press(button)
        # Busy while the desktop may be asking the user; then the wait ends and says so.
        wait(lambda: not capture_enabled(), "the capture button busy while waiting",
             timeout=10)
        shot("capture-waiting")
        error_label("截图服务没有回应，请稍后再试", timeout=90)
        wait(capture_enabled, "the capture button usable again", timeout=10)
        shot("capture-no-answer")

    def step_settings_say_key():
        a = clients["a"]
        a11y.press(a.find("page tab", "设置"))
        a.find("label", None, timeout=10, pred=lambda n: showing(n) and
               "不允许程序使用全局快捷键" in a11y._name(n))
        shot("settings-capture-key")

    def step_second_start_shows_window():
        a = clients["a"]
        state["notifications"] = notices = Notifications(os.path.join(stack.dir, "notices"))
        a11y.press(a.find("push button", "关闭窗口", pred=showing))
        wait(lambda: not a11y._try(lambda: a.find("push button", "关闭窗口", timeout=1,
                                                  pred=showing), None),
             "the window hidden to the tray", timeout=10)
        second = subprocess.run([os.path.join(bin_dir, "lumora_kvt")], cwd=bin_dir,
                                env=stack.client_env(a.home), timeout=60,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        print("the second start ended with %d" % second.returncode)
        a.find("push button", "关闭窗口", timeout=20, pred=showing)
        time.sleep(0.5)
        shot("second-start-shown")
        # The compositor does not let a program raise itself: the desktop is told why.
        wait(lambda: any("Lumora 已在运行，窗口已打开，但桌面没有让它到最前面" in call
                         for call in notices.calls()),
             "the notice that the window stays behind", timeout=20)
        assert notices.count("displayed") >= 1, "dunst shows no notice"

    def drag(start, by):
        mouse = pyatspi.Registry.generateMouseEvent
        x, y = start
        mouse(x, y, "abs")
        time.sleep(0.2)
        mouse(x, y, "b1p")
        time.sleep(0.2)
        for n in range(1, 11):
            mouse(x + by[0] * n // 10, y + by[1] * n // 10, "abs")
            time.sleep(0.05)
        time.sleep(0.2)
        mouse(x + by[0], y + by[1], "b1r")
        time.sleep(0.3)

    def step_move():
        # A headless compositor has no pointer a test can drive: weston runs nested in the X
        # server here, in a window smaller than the screen (its pointer starts once the X
        # pointer enters that window), and the client signs in there.
        a = clients["a"]
        stack.clients.remove(a.process)
        end(a.process, grace=15)
        state["portal"].stop()
        state["weston"].stop()
        nested = state["weston"] = Weston(os.path.join(stack.dir, "nested"), backend="x11",
                                          size=(WIDTH - 200, HEIGHT - 100))
        mouse = pyatspi.Registry.generateMouseEvent
        mouse(WIDTH - 50, HEIGHT - 30, "abs")
        time.sleep(0.2)
        mouse(WIDTH // 2, HEIGHT // 2, "abs")
        wayland.update(nested.env(), WAYLAND_DEBUG="client")
        a = clients["a"] = Client(stack, "a", "zhangsan")
        # Keys reach this compositor: the password is typed.
        a.find("frame", "Lumora 登录", timeout=60)
        a11y.set_text(a.find("password text"), "demo123")
        a11y.press(a.find("push button", "登录"))
        frame = a.find("frame", "Lumora", timeout=40)
        a.wait_label("connection", "在线", timeout=40)
        time.sleep(1)

        def bar():
            found = find_top_bar(read_png(shot("nested-window")))
            assert found, "the main window's top bar is not on the screen"
            return found

        left, top, width = bar()
        # Dragging the top bar (off its fields and buttons) moves the window: the
        # compositor moved it, the client cannot place itself on Wayland. Towards the middle
        # of the screen, so that the whole window stays on it.
        dx = 80 if left + width // 2 < (WIDTH - 200) // 2 else -80
        dy = 40 if top < 120 else -40
        drag((left + width * 55 // 100, top + 24), (dx, dy))
        wait(lambda: abs(bar()[0] - (left + dx)) <= 3 and abs(bar()[1] - (top + dy)) <= 3,
             "the window moved by the top bar", timeout=15)
        left, top, width = bar()
        shot("moved")
        assert requests(a, "move"), "no xdg_toplevel.move request reached the compositor"
        state["window"] = (frame, left, top, width)

    def requests(client, kind):
        """The client's xdg_toplevel requests of that kind, from its protocol log."""
        with open(os.path.join(client.home, "stderr.txt"), errors="replace") as log:
            return [line for line in log if "-> xdg_toplevel@" in line and
                    (".%s(" % kind) in line]

    def step_resize():
        a = clients["a"]
        frame, left, top, width = state["window"]

        def size():
            a11y._try(frame.clearCache)
            extents = frame.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
            return extents.width, extents.height

        # Dragging the bottom-right corner of the frame inwards makes the window smaller.
        before = size()
        assert before[0] == width, "the bar (%d) is not as wide as the window %r" % (width, before)
        drag((left + before[0] - 3, top + before[1] - 3), (-100, -60))
        time.sleep(0.5)
        shot("resize-dragged")
        assert requests(a, "resize"), \
            "the corner's press reached the window, but no xdg_toplevel.resize request followed"
        wait(lambda: abs(size()[0] - (before[0] - 100)) <= 3 and
             abs(size()[1] - (before[1] - 60)) <= 3,
             "the window resized by its corner (from %r)" % (before,), timeout=15)

    steps = [
        ("password-remembered-on-x11", step_password_remembered_on_x11),
        ("sign-in-on-wayland", step_sign_in_on_wayland),
        ("capture-through-portal", step_capture_through_portal),
        ("refused", step_refused),
        ("no-portal", step_no_portal),
        ("no-answer", step_no_answer),
        ("settings-say-key", step_settings_say_key),
        ("second-start-shows-window", step_second_start_shows_window),
        ("move-on-nested-weston", step_move),
        ("resize-by-corner", step_resize),
    ]
    status = 1
    try:
        stack.start()
        status = runner.run(steps)
    finally:
        if state.get("portal"):
            state["portal"].stop()
        if state.get("notifications"):
            state["notifications"].stop()
        for client in stack.clients:
            end(client)
        if state.get("weston"):
            state["weston"].stop()
            for log in glob.glob(os.path.join(stack.dir, "*", "weston-*.log")) + \
                    glob.glob(os.path.join(stack.dir, "weston-*.log")):
                shutil.copyfile(log, os.path.join(out, os.path.basename(log)))
        stack.stop(keep=out)
    return status


if __name__ == "__main__":
    sys.exit(main())
