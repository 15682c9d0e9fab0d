"""End to end, on a desktop with a window manager (openbox) and a tray host: one client against
a local stack, driven through the accessibility tree. The sign-in window has one fixed size and
shows all of its form and of the network settings; the about box comes from the tray before
the sign-in, with the build's version; switching the user keeps the remembered password; a
re-login shows its progress in the main window, and a refused one its reason in the sign-in
window; the main window at its minimum size shows every control of the chat inside it, and
stays where it is while it is resized; long texts keep to a readable width; the file picker
leaves nothing over the chat; a paste that cannot be kept says so; page headings clear the bar
above and empty pages say they are empty; a chat with many new messages opens at the newest.

Usage (through CTest): a11y-session -- /usr/bin/python3 e2e_layout.py SOURCE_DIR BIN_DIR OUT_DIR
Screenshots of every step and the client's home with its logs are kept in OUT_DIR.
Exit status: 0 passed, 1 failed, 77 when openbox or xclip is not installed.
"""
import ctypes
import http.client
import http.server
import os
import re
import shutil
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
sys.path.insert(0, HERE)

import pyatspi  # noqa: E402

import a11y  # noqa: E402
import xwindows  # noqa: E402
from e2e_media import click, descendants, key, png, showing  # noqa: E402
from e2e_relay import Peer  # noqa: E402
from e2e_signin import Client, qt_control, wait  # noqa: E402
from stack import Stack, end  # noqa: E402
from steps import Steps  # noqa: E402
from trayhost import TrayHost  # noqa: E402

ZHANGSAN_NODE, LISI_NODE = "1001pq1", "1001pq2"
XK_PAGE_UP = 0xff55


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def build_version(source):
    with open(os.path.join(source, "CMakeLists.txt")) as f:
        return re.search(r"project\(\w+ VERSION ([0-9.]+)", f.read()).group(1)


def xprop(*args):
    return subprocess.run(["xprop"] + list(args), capture_output=True, text=True,
                          env=dict(os.environ, LC_ALL="C.UTF-8")).stdout


def client_window(pid, title):
    """The X window of the process's top-level window with that title, among the windows the
    window manager manages."""
    listing = xprop("-root", "_NET_CLIENT_LIST")
    for window in re.findall(r"0x[0-9a-f]+", listing):
        props = xprop("-id", window, "_NET_WM_PID", "_NET_WM_NAME")
        # Qt adds the program's name to the title it gives the window manager.
        if ("= %d\n" % pid) in props and re.search(r'_NET_WM_NAME.* = "%s( \u2014 .*)?"\n'
                                                    % re.escape(title), props):
            return window
    return None


def size_hints(window):
    """(minimum, maximum) sizes the window asks the window manager for, as (w, h) or None."""
    hints = xprop("-id", window, "WM_NORMAL_HINTS")
    least = re.search(r"minimum size: (\d+) by (\d+)", hints)
    most = re.search(r"maximum size: (\d+) by (\d+)", hints)
    return (tuple(map(int, least.groups())) if least else None,
            tuple(map(int, most.groups())) if most else None)


def ctrl_v():
    reg = pyatspi.Registry
    reg.generateKeyboardEvent(a11y.CONTROL_L, None, pyatspi.KEY_PRESS)
    reg.generateKeyboardEvent(0x76, None, pyatspi.KEY_SYM)  # v
    reg.generateKeyboardEvent(a11y.CONTROL_L, None, pyatspi.KEY_RELEASE)


def accent_run(x, y, width):
    """How many pixels of the screen's line y, from x on for width, have the accent colour of
    an own message's bubble (#0099FF)."""
    raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-video_size",
                          "%dx1" % width, "-i", "%s+%d,%d" % (os.environ["DISPLAY"], x, y),
                          "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         capture_output=True, stdin=subprocess.DEVNULL).stdout
    pixels = [raw[i:i + 3] for i in range(0, len(raw) - 2, 3)]
    return sum(1 for p in pixels if abs(p[0] - 0x00) < 16 and abs(p[1] - 0x99) < 16
               and abs(p[2] - 0xFF) < 16)


def resize_window(window, width, height):
    """Asks for a new size of the window from outside, as a tiling window manager's layout or
    a keyboard resize does: the window manager applies it."""
    x11 = xwindows._x11
    x11.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint]
    display = xwindows._open()
    x11.XResizeWindow(display, int(window, 16), width, height)
    x11.XSync(display, 0)


def drag(start, to):
    """Presses the first button at start, moves to to in a few steps, and lets go."""
    reg = pyatspi.Registry
    reg.generateMouseEvent(start[0], start[1], "abs")
    time.sleep(0.2)
    reg.generateMouseEvent(start[0], start[1], "b1p")
    time.sleep(0.3)
    for i in range(1, 6):
        reg.generateMouseEvent(start[0] + (to[0] - start[0]) * i // 5,
                               start[1] + (to[1] - start[1]) * i // 5, "abs")
        time.sleep(0.1)
    time.sleep(0.3)
    reg.generateMouseEvent(to[0], to[1], "b1r")


def outside(node, frame):
    """The showing controls under node whose extents leave the frame's, with their extents."""
    fx, fy, fw, fh = frame
    out = []
    for n in descendants(node):
        if not showing(n) or a11y._role(n) in ("filler", "panel", "page tab list", "list",
                                                "scroll pane", "unknown", "frame"):
            continue
        e = a11y._try(lambda: extents(n))
        if not e or e[2] <= 0 or e[3] <= 0:
            continue
        x, y, w, h = e
        if x < fx or y < fy or x + w > fx + fw or y + h > fy + fh:
            out.append((a11y._role(n), a11y._name(n), e))
    return out


def inside(box, frame):
    x, y, w, h = box
    fx, fy, fw, fh = frame
    return x >= fx and y >= fy and x + w <= fx + fw and y + h <= fy + fh


class HoldingProxy(http.server.ThreadingHTTPServer):
    """The OA server seen through a relay on loopback that can hold sign-in requests until
    they are let through: a sign-in that takes as long as the test needs to look at it."""

    class Handler(http.server.BaseHTTPRequestHandler):
        def relay(self):
            if self.path.startswith("/oa/login?"):
                self.server.held.wait(120)
                if self.server.refuse:
                    self.send_response(500)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else None
            connection = http.client.HTTPConnection("127.0.0.1", self.server.target, timeout=60)
            headers = {k: v for k, v in self.headers.items()
                       if k.lower() not in ("host", "connection")}
            connection.request(self.command, self.path, body, headers)
            answer = connection.getresponse()
            data = answer.read()
            self.send_response(answer.status)
            for k, v in answer.getheaders():
                if k.lower() not in ("transfer-encoding", "connection", "content-length"):
                    self.send_header(k, v)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
            connection.close()

        do_GET = do_POST = relay

        def log_message(self, *args):
            pass

    def __init__(self, target):
        super().__init__(("127.0.0.1", 0), self.Handler)
        self.target = target
        self.held = threading.Event()
        self.refuse = False
        self.held.set()
        threading.Thread(target=self.serve_forever, daemon=True).start()

    @property
    def url(self):
        return "http://127.0.0.1:%d" % self.server_address[1]

    def hold(self):
        self.held.clear()

    def release(self):
        self.held.set()

    def stop(self):
        self.release()
        self.shutdown()


class WindowManager:
    def __init__(self, folder):
        config = os.path.join(folder, "openbox")
        os.makedirs(config, exist_ok=True)
        self.process = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                        stderr=open(os.path.join(config, "openbox.log"), "w"),
                                        env=dict(os.environ, XDG_CONFIG_HOME=config))
        wait(lambda: "window id" in xprop("-root", "_NET_SUPPORTING_WM_CHECK"),
             "openbox manages the screen")

    def stop(self):
        end(self.process)


def main():
    source, bin_dir, out = sys.argv[1:4]
    if not shutil.which("openbox") or not shutil.which("xclip"):
        print("SKIP: openbox or xclip is not installed (scripts/install-deps.sh)")
        return 77
    # A desktop whose panel hosts StatusNotifier items: Qt's tray icon is one then.
    os.environ["XDG_CURRENT_DESKTOP"] = "KDE"
    runner = Steps(out)
    shot = runner.shot
    stack = Stack(source, bin_dir)
    clients = {}
    services = {}

    def main_frame(client):
        return client.find("frame", "Lumora", timeout=40)

    def step_sign_in_window():
        services["proxy"] = HoldingProxy(stack.oa_port)
        a = clients["a"] = Client(stack, "a", "zhangsan", oa_url=services["proxy"].url)
        frame = a.find("frame", "Lumora 登录", timeout=60)
        a.find("push button", "登录")
        wait(lambda: client_window(a.process.pid, "Lumora 登录"),
             "the window manager manages the sign-in window")
        window = client_window(a.process.pid, "Lumora 登录")
        least, most = size_hints(window)
        assert least and most and least == most, "sign-in size hints: min %r max %r" % (least,
                                                                                     most)
        e = extents(frame)
        assert (e[2], e[3]) == least, "the window is %r, its fixed size %r" % (e[2:], least)
        shot("sign-in-window", a)
        # All of the form shows inside the window; nothing hangs over its bottom.
        cut = outside(frame, e)
        assert not cut, "cut at the sign-in window's edges: %r" % cut
        # The network settings fit in it as well: their fields scroll, their buttons show.
        a.press("网络设置")
        a.find("text", "DNS地址", pred=showing)
        shot("sign-in-network-settings", a)
        for name in ("保存", "取消"):
            button = a.find("push button", name, pred=showing)
            assert not outside(button, e) and inside(extents(button), e), \
                "%s of the network settings is cut at the window's edges" % name
        a.press("取消")
        wait(lambda: not a11y._try(lambda: a.find("text", "DNS地址", timeout=0.5,
                                                   pred=showing)), "the network settings close")

    def step_about_before_sign_in():
        a = clients["a"]
        services["tray"].choose("关于")
        version = build_version(source)
        label = a.find("label", None, timeout=20,
                       pred=lambda n: showing(n) and a11y._name(n).startswith("版本"))
        assert a11y._name(label).endswith(version), "about says %r, the build is %s" % (
            a11y._name(label), version)
        shot("about-before-sign-in", a)
        a.press("关闭")
        wait(lambda: not showing(label), "the about box closes")

    def step_sign_in_remembered():
        a = clients["a"]
        if not a.checked("记住密码"):
            a.press("记住密码", role="check box")
        wait(lambda: a.checked("记住密码"), "记住密码 checked")
        a.sign_in("demo123")
        main_frame(a)
        a.wait_label("connection", "在线", timeout=40)

    def menu(client, entry):
        client.press("菜单")
        a11y.press(client.find("menu item", entry))

    def step_switch_user_keeps_password():
        a = clients["a"]
        menu(a, "切换用户")
        a.find("frame", "Lumora 登录", timeout=30)
        field = a.find("password text")
        wait(lambda: len(a11y.text_of(field)) == len("demo123"),
             "the remembered password in the field (it has %d characters)"
             % len(a11y.text_of(field)))
        shot("switch-user-password-kept", a)
        # Signing in again needs nothing typed.
        wait(lambda: a.enabled("登录"), "登录 usable with the remembered password")
        a.press("登录")
        main_frame(a)
        a.wait_label("connection", "在线", timeout=40)

    def step_relogin_shows_progress():
        a = clients["a"]
        frame = main_frame(a)
        proxy = services["proxy"]
        proxy.hold()
        try:
            menu(a, "重新登录")
            # The main window stays, saying what goes on, while the sign-in is held.
            a.find("label", "正在重新登录…", pred=showing)
            assert showing(frame), "the main window went away while signing in again"
            shot("relogin-in-progress", a)
        finally:
            proxy.release()
        wait(lambda: not a11y._try(lambda: a.find("label", "正在重新登录…", timeout=0.5,
                                                   pred=showing)), "the re-login bar goes")
        a.wait_label("connection", "在线", timeout=40)
        assert showing(frame), "the main window is not shown after signing in again"
        # A re-login the server refuses goes on in the sign-in window, saying why.
        proxy.refuse = True
        try:
            menu(a, "重新登录")
            a.wait_label("sign-in", "服务器出错（HTTP 500）")
            wait(lambda: not showing(frame), "the main window gives way to the sign-in window")
            shot("relogin-refused", a)
        finally:
            proxy.refuse = False
        wait(lambda: a.enabled("登录"), "登录 usable with the remembered password")
        a.press("登录")
        a.wait_label("connection", "在线", timeout=40)

    def open_contact(client, name):
        client.press("联系人", role="page tab")
        client.open_row(name)
        client.wait_label("chat", name)

    def step_minimum_size():
        a = clients["a"]
        frame = main_frame(a)
        open_contact(a, "李四")
        a.find("push button", "截图", pred=showing)
        wait(lambda: client_window(a.process.pid, "Lumora - 张三"), "the main window managed")
        window = client_window(a.process.pid, "Lumora - 张三")
        least, _ = size_hints(window)
        assert least, "the main window asks for no minimum size"
        x, y, w, h = extents(frame)
        # The bottom-right corner dragged far up and left: the window manager stops at the
        # window's minimum size.
        drag((x + w - 3, y + h - 3), (x + 40, y + 40))
        wait(lambda: extents(frame)[2:] == least,
             "the window at its minimum size %r (it is %r)" % (least, extents(frame)[2:]))
        assert extents(frame)[:2] == (x, y), "the window moved from %r to %r while resized" % (
            (x, y), extents(frame)[:2])
        shot("minimum-size", a)
        for name in ("表情", "抖一抖", "发送文件", "发送图片", "语音", "截图", "发送", "菜单",
                     "关闭窗口"):
            a.find("push button", name, pred=showing)
        a.find("text", "消息输入", pred=showing)
        cut = outside(frame, extents(frame))
        assert not cut, "cut at the minimum size: %r" % cut
        # The page tabs share the side bar: none is pushed past its edge.
        tab_list = a.find("page tab list", None, pred=showing)
        for tab in a11y._children(tab_list):
            assert inside(extents(tab), extents(tab_list)), "the tab %s is cut: %r in %r" % (
                a11y._name(tab), extents(tab), extents(tab_list))

    def step_resize_keeps_place():
        a = clients["a"]
        frame = main_frame(a)
        x, y, w, h = extents(frame)
        drag((x + w - 3, y + h - 3), (x + w + 500, y + h + 200))
        wait(lambda: extents(frame)[2] > w + 300, "the window grew (it is %r)" % (extents(frame),))
        assert extents(frame)[:2] == (x, y), "the window moved from %r to %r while resized" % (
            (x, y), extents(frame)[:2])
        shot("resized", a)
        # Resized by the window manager, without a drag, it stays where it is as well.
        x, y, w, h = extents(frame)
        resize_window(client_window(a.process.pid, "Lumora - 张三"), w - 200, h - 100)
        wait(lambda: extents(frame)[2] == w - 200, "the window narrower (it is %r)"
             % (extents(frame),))
        time.sleep(0.5)
        assert extents(frame)[:2] == (x, y), "the window moved from %r to %r when resized" % (
            (x, y), extents(frame)[:2])

    def step_long_text_readable_width():
        a = clients["a"]
        frame = main_frame(a)
        x, y, w, h = extents(frame)
        # As wide as the screen allows.
        drag((x + w - 3, y + h - 3), (1590, 990))
        wait(lambda: extents(frame)[2] > 1200, "the window is wide (it is %r)" % (extents(frame),))
        text = "很长的一段话，" * 40
        a.type_into("消息输入", text)
        a.press("发送")
        row = a.find("list item", text, timeout=30, pred=showing)
        shot("long-text", a)
        x, y, w, h = extents(row)
        # The bubble has no node of its own: its colour is measured across the row, low in
        # it, where the bubble is and the day above it is not.
        bubble = accent_run(x, y + h - 18, w)
        assert 300 < bubble <= 640, "the bubble is %d px wide in a row of %d" % (bubble, w)

    def step_picker_leaves_nothing():
        a = clients["a"]
        # The window steps are over: the picker is driven as on the other tests' bare
        # display, keys going to the window under the pointer.
        services.pop("wm").stop()
        with open(os.path.join(a.home, "Documents", "季度报告.pdf"), "wb") as f:
            f.write(b"%PDF-1.4 quarterly")
        open_contact(a, "李四")
        button = a.find("push button", "发送文件", pred=showing)
        a11y.point_at(button)
        a.find(None, "发送文件", pred=lambda n: showing(n) and a11y._role(n) != "push button")
        shot("file-tool-tip", a)
        a11y.press(button)
        dialog = a.find("dialog", None, timeout=20, pred=lambda n: showing(n) and
                        a11y._name(n).startswith("选择要发送"))
        field = qt_control(dialog, "text", "File name:")
        click(field)
        time.sleep(0.2)
        a11y.clear_text(field)
        # The name typed in part: the completer offers the rest, and Return takes its choice.
        a11y.type_text(field, "季度报告")
        a.find(None, None, timeout=10, pred=lambda n: showing(n) and
               a11y._name(n) == "季度报告.pdf" and a11y._role(n) in ("list item", "table cell"))
        shot("picker-completer", a)
        key(0xff54)  # Down: the completer's offer
        wait(lambda: a11y.text_of(field) == "季度报告.pdf", "the completer's name in the field")
        key(a11y.XK_RETURN)
        if showing(dialog):
            time.sleep(0.3)
            key(a11y.XK_RETURN)
        wait(lambda: not showing(dialog), "the picker closes")
        a.find("list item", "季度报告.pdf", timeout=30, pred=showing)
        shot("after-picker", a)
        # Nothing of the picker or of the button's tip stays over the chat.
        left = [(a11y._role(n), a11y._name(n)) for n in a11y._children(a.app)
                if showing(n) and not a11y._name(n).startswith("Lumora - ")]
        assert not left, "left over the chat after the picker: %r" % left
        tips = [n for n in descendants(a.app) if showing(n) and a11y._name(n) == "发送文件"
                and a11y._role(n) != "push button"]
        assert not tips, "the tip of 发送文件 stays after the picker: %r" % [
            (a11y._role(n), extents(n)) for n in tips]

    def step_failed_paste_said():
        a = clients["a"]
        picture = os.path.join(stack.dir, "clip.png")
        with open(picture, "wb") as f:
            f.write(png(320, 200))
        # A plain file where this month's picture folder should be: the paste cannot be kept.
        month = os.path.join(a.home, "Documents/lumora_kvt/Cache/img", time.strftime("%Y-%m"))
        os.makedirs(os.path.dirname(month), exist_ok=True)
        shutil.rmtree(month, ignore_errors=True)
        with open(month, "w") as f:
            f.write("not a folder")
        services["clip"] = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard",
                                             "-t", "image/png", "-i", picture],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        field = a.find("text", "消息输入", pred=showing)
        click(field)
        time.sleep(0.2)
        ctrl_v()
        error = a.find("label", "无法保存粘贴的图片", pred=showing)
        shot("paste-failed", a)
        a.press("关闭提示")
        wait(lambda: not showing(error), "the message goes once read")
        # With the folder back, the same paste is offered for sending.
        os.remove(month)
        click(field)
        time.sleep(0.2)
        ctrl_v()
        a.find("label", "发送这张图片？", pred=showing)
        shot("paste-offered", a)
        a.press("放弃")

    def step_pages_and_empty_states():
        a = clients["a"]
        for tab, empty in (("传输", "没有进行中的传输"), ("设置", "设置的更改会立即保存")):
            a.press(tab, role="page tab")
            top = extents(a.find("page tab", tab))[1]
            heading = a.find("label", tab, pred=showing)
            assert extents(heading)[1] >= top + 4, "the heading %s touches the bar above" % tab
            if empty:
                a.find("label", empty, pred=showing)
            shot("page-" + tab, a)
        open_contact(a, "王五")
        a.find("label", "还没有消息，发一条打个招呼吧", pred=showing)

    def step_received_chat_at_newest():
        a = clients["a"]
        open_contact(a, "李四")
        peer = services["peer"] = Peer(stack, LISI_NODE)
        for i in range(1, 31):
            peer.say(ZHANGSAN_NODE, stack.domain, "旧信%02d" % i, "李四", i)
        a.find("list item", "旧信30", timeout=30)
        # Read up in the chat, then away in another one while more come in.
        messages = a.find("list", "消息列表")
        a11y.focus(messages)
        for _ in range(3):
            key(XK_PAGE_UP)
            time.sleep(0.3)
        open_contact(a, "王五")
        # The chat hidden behind the settings while the messages come.
        a.press("设置", role="page tab")
        for i in range(1, 41):
            peer.say(ZHANGSAN_NODE, stack.domain, "来信%02d" % i, "李四", 100 + i)
        a.press("会话", role="page tab")
        row = a.find("list item", "李四", timeout=30, pred=lambda n: any(
            a11y._name(c) == "来信40" for c in a11y._children(n)))
        a11y.press(row)
        a.wait_label("chat", "李四")
        messages = a.find("list", "消息列表")
        newest = a.find("list item", "来信40", timeout=20)
        f = extents(messages)
        wait(lambda: (lambda e: e[1] >= f[1] and e[1] + e[3] <= f[1] + f[3])(extents(newest)),
             "the newest message in view")
        shot("received-chat-at-newest", a)

    steps = [
        ("sign-in-window", step_sign_in_window),
        ("about-before-sign-in", step_about_before_sign_in),
        ("sign-in-remembered", step_sign_in_remembered),
        ("switch-user-keeps-password", step_switch_user_keeps_password),
        ("relogin-shows-progress", step_relogin_shows_progress),
        ("minimum-size", step_minimum_size),
        ("resize-keeps-place", step_resize_keeps_place),
        ("long-text-readable-width", step_long_text_readable_width),
        ("picker-leaves-nothing", step_picker_leaves_nothing),
        ("failed-paste-said", step_failed_paste_said),
        ("pages-and-empty-states", step_pages_and_empty_states),
        ("received-chat-at-newest", step_received_chat_at_newest),
    ]

    def dump_trees():
        for client in clients.values():
            a11y.dump(client.app, file=sys.stdout, max_depth=14)

    status = 1
    try:
        stack.start()
        services["wm"] = WindowManager(stack.dir)
        services["tray"] = TrayHost()
        status = runner.run(steps, on_failure=dump_trees)
    finally:
        for name in ("peer", "tray", "wm", "proxy", "clip"):
            service = services.pop(name, None)
            if isinstance(service, subprocess.Popen):
                end(service)
            elif service:
                service.stop()
        stack.stop(keep=out)
    return status


if __name__ == "__main__":
    sys.exit(main())
