"""End to end, as a person uses Lumora: two clients against a local stack, driven through
the accessibility tree. Sign-in errors (an OA server that fails among them), both users signed in, a text each way with its
unread count, a nudge, a group with both, the XMPP server stopped and back, sign-out.

Usage (through CTest): a11y-session -- /usr/bin/python3 e2e_signin.py SOURCE_DIR BIN_DIR OUT_DIR
Screenshots of every step, and the clients' homes with their logs, are kept in OUT_DIR.
Exit status: 0 passed, 1 failed, 77 when only steps listed in PENDING (work under way
elsewhere, each with its reason) failed; a failed step that is not pending ends the run.
"""
import http.server
import os
import re
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))

import pyatspi  # noqa: E402

import a11y  # noqa: E402
import xwindows  # noqa: E402
from stack import PYTHON, Stack  # noqa: E402
from steps import Steps  # noqa: E402

TIMEOUT = 20

# Steps that need work still under way elsewhere: a failure there is expected, is reported
# as such, and the later steps still run.
PENDING = {}


class FailingOaServer(http.server.ThreadingHTTPServer):
    """An OA server on loopback that answers every request with HTTP 500, its body a sign-in
    answer that would otherwise be good."""

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = b'{"flag":true,"sessionId":"S","object":{"userId":"1"}}'
            self.send_response(500)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    def __init__(self):
        super().__init__(("127.0.0.1", 0), self.Handler)
        threading.Thread(target=self.serve_forever, daemon=True).start()

    @property
    def url(self):
        return "http://127.0.0.1:%d" % self.server_address[1]


def parent_role(node):
    return a11y._try(lambda: a11y._role(node.parent), "")


# What a test reads from the window, found by role and place: the texts these controls show
# and their descriptions follow the language, so none is found by its words.
LABELS = {
    "user": ("heading", lambda n: parent_role(n) == "tool bar"),
    "connection": ("status bar", lambda n: parent_role(n) == "tool bar"),
    "chat": ("heading", lambda n: parent_role(n) not in ("tool bar", "list item")),
    "sign-in": ("status bar", lambda n: parent_role(n) != "tool bar"),
}

# A chat row's name says what the row is around the message's own words: who wrote a
# received text ("李四：你好"), "图片 name" for a picture, a file's name with its size.
MESSAGE_NAMES = [re.compile(pattern, re.DOTALL) for pattern in (
    r"[^：\n]+：(?P<text>.*)", r"[^:\n]+: (?P<text>.*)", r"(?:图片|Picture) (?P<text>.+)",
    r"(?:文件|File) (?P<text>.+?)(?:(?:，|, )[^，,]*)?")]


def messages_of(node):
    """The ways node's name reads as a chat row's message: the name itself and, for a list
    item, the message within a row's name."""
    actual = a11y._name(node)
    found = [actual]
    if a11y._role(node) == "list item":
        for pattern in MESSAGE_NAMES:
            match = pattern.fullmatch(actual)
            if match:
                found.append(match.group("text"))
    return found


def named(node, name):
    """Whether node bears name, or is a chat row whose message is name."""
    return name in messages_of(node)


# Qt's own dialogs speak the scene's language (Qt's catalogue): a control there by either word.
QT_WORDS = {"File name:": ("File name:", "文件名称(N)："), "Yes": ("Yes", "是(Y)")}


def qt_control(root, role, word, timeout=10):
    return a11y.find(role, None, root=root, timeout=timeout,
                     pred=lambda n: a11y._name(n) in QT_WORDS[word])


class Client:
    def __init__(self, stack, name, account, settings=(), oa_url=None):
        self.name = name
        self.account = account
        self.home = stack.home(name, account)
        settings = list(settings)
        if oa_url:
            settings.append("login/dnsip=" + oa_url)
        if settings:
            subprocess.run([PYTHON, os.path.join(stack.source, "devserver/client-settings.py"),
                            self.home] + settings, env=stack.client_env(self.home),
                           check=True)
        self.process = stack.start_client(self.home)
        self.app = a11y.wait_for_app(pid=self.process.pid, timeout=60)

    def front(self):
        xwindows.raise_windows(self.process.pid)
        time.sleep(0.2)

    def find(self, role, name=None, description=None, timeout=TIMEOUT, pred=None):
        """A control by role and name; a chat row also by its message alone (named())."""
        if role == "list item" and name is not None:
            wanted = name
            return a11y.find(role, None, timeout=timeout, root=self.app, description=description,
                             pred=lambda n: named(n, wanted) and (pred is None or pred(n)))
        return a11y.find(role, name, timeout=timeout, root=self.app, description=description,
                         pred=pred)

    def label(self, key, timeout=TIMEOUT):
        """One of the LABELS: "user", "connection", "chat" or "sign-in"."""
        role, place = LABELS[key]
        return self.find(role, timeout=timeout, pred=place)

    def wait_label(self, key, text, timeout=TIMEOUT):
        end = time.monotonic() + timeout
        while True:
            got = a11y.text_of(self.label(key, timeout))
            if got == text:
                return
            if time.monotonic() > end:
                raise AssertionError("%s: %s shows %r, wanted %r" % (self.name, key, got, text))
            time.sleep(0.2)

    def type_into(self, name, text, role="text"):
        self.front()
        field = self.find(role, name)
        # A click, as a person gives a field the keyboard: it also makes the X server send
        # the keys to this window when another one was under the pointer before.
        extents = field.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(extents.x + extents.width // 2,
                                            extents.y + extents.height // 2, "b1c")
        time.sleep(0.2)
        a11y.set_text(field, text)

    def press(self, name, role="push button"):
        self.front()
        a11y.press(self.find(role, name))

    def checked(self, name):
        state = self.find("check box", name).getState()
        return state.contains(pyatspi.STATE_CHECKED)

    def enabled(self, name, role="push button"):
        return self.find(role, name).getState().contains(pyatspi.STATE_ENABLED)

    def sign_in(self, password):
        self.find("frame", "Lumora 登录", timeout=60)
        self.type_into("账号", self.account)
        # A password field is named by its placeholder only where it is shown, so the
        # sign-in window's one password field is found by its role.
        self.type_into(None, password, role="password text")
        self.press("登录")

    def open_row(self, name):
        a11y.press(self.find("list item", name))


def wait(condition, what, timeout=TIMEOUT):
    end = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > end:
            raise AssertionError("not within %ds: %s" % (timeout, what))
        time.sleep(0.2)


def row(client, text, description=None):
    return client.find("list item", text, description=description)


def main():
    source, bin_dir, out = sys.argv[1:4]
    runner = Steps(out)
    shot = runner.shot
    stack = Stack(source, bin_dir)
    clients = {}

    def step_oa_server_fails():
        failing = FailingOaServer()
        try:
            e = Client(stack, "e", "zhangsan", oa_url=failing.url)
            e.sign_in("demo123")
            e.wait_label("sign-in", "服务器出错（HTTP 500）")
            wait(lambda: e.enabled("登录"), "登录 usable again after the failure")
            shot("oa-server-fails", e)
            stack.clients.remove(e.process)
            e.process.terminate()
            e.process.wait(10)
        finally:
            failing.shutdown()

    def step_wrong_password():
        a = clients["a"] = Client(stack, "a", "zhangsan")
        a.sign_in("wrong-password")
        a.wait_label("sign-in", "密码错误")
        wait(lambda: a.enabled("登录"), "登录 usable again after the failure")

    def step_register_cannot_tell():
        # A link where the register of signed-in users keeps its key file: the register
        # cannot tell whether zhangsan is signed in here, and the sign-in is refused, saying
        # so, instead of taking him for signed out.
        a = clients["a"]
        key_file = os.path.join(os.environ["XDG_RUNTIME_DIR"], "lumora-register", "mcscejLviGpq")
        assert not os.path.lexists(key_file), "a register already in use: " + key_file
        os.symlink("/dev/null", key_file)
        try:
            a.type_into(None, "demo123", role="password text")
            a.press("登录")
            a.wait_label("sign-in", "无法确认该用户是否已在本机登录，请稍后再试。")
            wait(lambda: a.enabled("登录"), "登录 usable again after the failure")
            shot("register-cannot-tell", a)
        finally:
            os.remove(key_file)

    def step_sign_in_a():
        a = clients["a"]
        a.type_into(None, "demo123", role="password text")
        a.press("登录")
        a.find("frame", "Lumora", timeout=40)
        a.wait_label("user", "张三")
        a.wait_label("connection", "在线", timeout=40)

    def step_same_user_refused():
        c = Client(stack, "c", "zhangsan")
        c.sign_in("demo123")
        c.wait_label("sign-in", "该用户已在本机登录")
        shot("same-user-refused", c)
        stack.clients.remove(c.process)
        c.process.terminate()
        c.process.wait(10)

    def step_untrusted_chat_server():
        # The chat server's certificate is checked against the system's authorities, none of
        # which signed it: the sign-in says so, not that the password was refused.
        d = Client(stack, "d", "wangwu",
                   settings=["IMLogin/caFile=/etc/ssl/certs/ca-certificates.crt"])
        d.sign_in("demo123")
        d.wait_label("sign-in", "即时通讯服务器的证书不受信任", timeout=40)
        wait(lambda: d.enabled("登录"), "登录 usable again after the failure")
        shot("untrusted-chat-server", d)
        stack.clients.remove(d.process)
        d.process.terminate()
        d.process.wait(10)

    def step_sign_in_b():
        b = clients["b"] = Client(stack, "b", "lisi")
        b.sign_in("demo123")
        b.find("frame", "Lumora", timeout=40)
        b.wait_label("user", "李四")
        b.wait_label("connection", "在线", timeout=40)

    def step_text_a_to_b():
        a, b = clients["a"], clients["b"]
        a.press("联系人", role="page tab")
        a.front()
        a.open_row("李四")
        a.wait_label("chat", "李四")
        a.type_into("消息输入", "你好，李四")
        a.press("发送")
        wait(lambda: a11y._try(lambda: row(a, "你好，李四").description) in ("已发送", "已送达"),
             "the sent message marked sent")
        b.front()
        b.press("会话", role="page tab")
        row(b, "张三", description="未读 1")

    def step_text_b_to_a():
        a, b = clients["a"], clients["b"]
        b.front()
        b.open_row("张三")
        b.wait_label("chat", "张三")
        row(b, "你好，李四", description="已接收")
        b.type_into("消息输入", "你好，张三")
        b.press("发送")
        a.front()
        row(a, "你好，张三", description="已接收")
        wait(lambda: a11y._try(lambda: row(a, "你好，李四").description) == "已送达",
             "the first message marked delivered")

    def step_nudge():
        a, b = clients["a"], clients["b"]
        b.press("抖一抖")
        a.front()
        row(a, "抖一抖")

    def step_group():
        a, b = clients["a"], clients["b"]
        a.press("群组", role="page tab")
        a.press("创建群组")
        a.type_into("群组名称", "项目组")
        a.front()
        a11y.press(a.find("check box", "李四"))
        a.press("创建")
        a.front()
        a.open_row("项目组")
        a.wait_label("chat", "项目组")
        a.type_into("消息输入", "大家好")
        a.press("发送")
        b.front()
        b.press("群组", role="page tab")
        b.open_row("项目组")
        b.front()
        row(b, "大家好")

    def step_xmpp_server_stops():
        a, b = clients["a"], clients["b"]
        a.press("会话", role="page tab")
        a.front()
        a.open_row("李四")
        a.wait_label("chat", "李四")
        stack.stop_xmpp()
        a.wait_label("connection", "离线", timeout=60)
        # What is typed meanwhile is kept: it goes out once the server is back, or is marked
        # failed and can be sent again.
        a.type_into("消息输入", "服务器停了也不丢")
        a.press("发送")
        row(a, "服务器停了也不丢")
        shot("xmpp-stopped", a)

    def step_offline_message_marked():
        a = clients["a"]
        wait(lambda: a11y._try(lambda: row(a, "服务器停了也不丢").description) in
             ("发送中", "发送失败"), "the message typed while offline marked unsent", timeout=5)

    def step_xmpp_back():
        a, b = clients["a"], clients["b"]
        stack.start_xmpp()
        a.wait_label("connection", "在线", timeout=90)

        def delivered():
            state = a11y._try(lambda: row(a, "服务器停了也不丢").description)
            if state == "发送失败":
                a.press("重新发送")
            return state in ("已发送", "已送达")

        wait(delivered, "the message typed while offline sent", timeout=60)
        b.wait_label("connection", "在线", timeout=90)
        b.front()
        b.press("会话", role="page tab")
        b.open_row("张三")
        row(b, "服务器停了也不丢", description="已接收")

    def menu(client, item):
        client.press("菜单")
        client.front()
        a11y.press(client.find("menu item", item))

    def log_text(client):
        folder = os.path.join(client.home, "Documents/lumora_kvt/log")
        text = b""
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as src:
                text += src.read()
        return text

    def step_relogin_b():
        b = clients["b"]
        menu(b, "重新登录")
        wait(lambda: "点击了重新登录".encode() in log_text(b)
             or "点击了重新登录".encode("gb18030") in log_text(b), "the re-login marker logged")
        b.wait_label("connection", "在线", timeout=40)
        b.wait_label("user", "李四")

    def step_switch_user_b():
        b = clients["b"]
        b.account = "wangwu"
        menu(b, "切换用户")
        b.sign_in("demo123")
        b.find("frame", "Lumora", timeout=40)
        b.wait_label("user", "王五", timeout=40)
        b.wait_label("connection", "在线", timeout=40)
        shot("switched-to-wangwu", b)

    def step_sign_out():
        a = clients["a"]
        a.press("菜单")
        a.front()
        a11y.press(a.find("menu item", "退出登录"))
        a.find("frame", "Lumora 登录", timeout=30)

    steps = [
        ("oa-server-fails", step_oa_server_fails),
        ("wrong-password", step_wrong_password),
        ("register-cannot-tell", step_register_cannot_tell),
        ("sign-in-a", step_sign_in_a),
        ("same-user-refused", step_same_user_refused),
        ("untrusted-chat-server", step_untrusted_chat_server),
        ("sign-in-b", step_sign_in_b),
        ("text-a-to-b", step_text_a_to_b),
        ("text-b-to-a", step_text_b_to_a),
        ("nudge", step_nudge),
        ("group", step_group),
        ("xmpp-server-stops", step_xmpp_server_stops),
        ("offline-message-marked", step_offline_message_marked),
        ("xmpp-back", step_xmpp_back),
        ("relogin-b", step_relogin_b),
        ("switch-user-b", step_switch_user_b),
        ("sign-out", step_sign_out),
    ]
    def dump_trees():
        for client in clients.values():
            a11y.dump(client.app, file=sys.stdout, max_depth=12)

    status = 1
    try:
        stack.start()
        status = runner.run(steps, pending=PENDING,
                            after=lambda name: shot(name, clients.get("a")),
                            on_failure=dump_trees)
    finally:
        stack.stop(keep=out)
    if status == 0:
        print("PASS: every step")
    return status


if __name__ == "__main__":
    sys.exit(main())
