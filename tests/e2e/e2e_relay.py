"""End to end, where what the scene says must hold: one client as a person uses it against a
local stack with a notification daemon (dunst) on the session bus, driven through the
accessibility tree. Fifty messages from one colleague leave one notification for that chat,
replaced and counted ("王五：50 条新消息") even while the window has the focus; a command of
the group-member page with three bridged windows open is carried out once (the other member
sees one notice); the signature field after Esc shows the saved signature, and after another
user signs in on the same window it shows theirs and uploads nothing for them.

Usage (through CTest): a11y-session -- /usr/bin/python3 e2e_relay.py SOURCE_DIR BIN_DIR OUT_DIR
Screenshots of every step and the clients' homes with their logs are kept in OUT_DIR.
Exit status: 0 passed, 1 failed, 77 when dunst is not installed.
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import time
import urllib.parse
import urllib.request
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
sys.path.insert(0, HERE)

import pyatspi  # noqa: E402

import a11y  # noqa: E402
from e2e_media import click, descendants, key, showing  # noqa: E402
from e2e_signin import Client, wait  # noqa: E402
from stack import Stack  # noqa: E402
from steps import Steps  # noqa: E402

PYTHON = "/usr/bin/python3"
XK_END, XK_ESCAPE = 0xff57, 0xff1b
MESSAGES = 50


def members_shown(group, count):
    label = "%d 位成员" % count
    return any(a11y._role(n) == "label" and a11y._name(n) == label for n in descendants(group))


class Notifications:
    """dunst on the test's session bus, never expiring what it shows (so that what is left
    does not depend on time), and a monitor of every Notify call the clients make."""

    def __init__(self, folder):
        os.makedirs(folder, exist_ok=True)
        config = os.path.join(folder, "dunstrc")
        with open(config, "w") as out:
            out.write("[global]\n    monitor = 0\n")
            for urgency in ("low", "normal", "critical"):
                out.write("[urgency_%s]\n    timeout = 0\n" % urgency)
        self.calls_file = os.path.join(folder, "notify-calls.txt")
        self.daemon = subprocess.Popen(["dunst", "-config", config],
                                       stdout=subprocess.DEVNULL,
                                       stderr=open(os.path.join(folder, "dunst.log"), "w"))
        self.monitor = subprocess.Popen(
            ["dbus-monitor", "--session",
             "type='method_call',interface='org.freedesktop.Notifications',member='Notify'"],
            stdout=open(self.calls_file, "w"), stderr=subprocess.DEVNULL)
        wait(lambda: self.ctl("count", "displayed").strip().isdigit(), "dunst on the bus")

    def ctl(self, *args):
        return subprocess.run(["dunstctl"] + list(args), capture_output=True, text=True).stdout

    def count(self, which):
        return int(self.ctl("count", which).strip() or -1)

    def history(self):
        entries = json.loads(self.ctl("history"))["data"][0]
        return [{k: v["data"] for k, v in entry.items()} for entry in entries]

    def calls(self):
        """What each Notify call asked: the strings and numbers in its order, from
        dbus-monitor's print-out (app name, replaces id, icon, summary, body, then the
        actions, the hints' keys and values and the timeout)."""
        with open(self.calls_file, encoding="utf-8", errors="replace") as src:
            text = src.read()
        calls = []
        for block in text.split("method call")[1:]:
            values = []
            for line in block.splitlines():
                line = line.strip()
                if line.startswith("variant "):
                    line = line[len("variant "):].strip()
                if line.startswith("string \""):
                    values.append(line[len("string \""):-1])
                elif line.startswith("uint32 ") or line.startswith("int32 "):
                    values.append(int(line.split()[1]))
            calls.append(values)
        return calls

    def stop(self):
        for process in (self.monitor, self.daemon):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()


class Peer:
    """A colleague signed in over XMPP with slixmpp (tests/im/chatpeer.py)."""

    def __init__(self, stack, node):
        self.node = node
        self.process = subprocess.Popen(
            [PYTHON, os.path.join(stack.source, "tests/im/chatpeer.py"),
             "%s@%s" % (node, stack.domain), stack.secrets[node], "127.0.0.1",
             str(stack.xmpp_port), os.path.join(stack.dir, "xmpp/certs/ca.crt")],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        end = time.monotonic() + 30
        while time.monotonic() < end:
            line = self.process.stdout.readline()
            if not line:
                break
            if json.loads(line).get("event") == "online":
                return
        raise AssertionError("the colleague %s did not come online" % node)

    def say(self, to_node, domain, text, name, number):
        body = json.dumps({"type": "text", "data": text, "send_time": str(int(time.time())),
                           "name": name, "uuid": "relay-%s-%d" % (self.node, number)},
                          ensure_ascii=False, separators=(",", ":"))
        stanza = "<message to='%s@%s' type='chat' id='m%d'><body>%s</body></message>" % (
            to_node, domain, number, escape(body))
        self.process.stdin.write(json.dumps({"xml": stanza}) + "\n")
        self.process.stdin.flush()

    def stop(self):
        self.process.stdin.close()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def main():
    source, bin_dir, out = sys.argv[1:4]
    if not shutil.which("dunst") or not shutil.which("dbus-monitor"):
        print("SKIP: dunst or dbus-monitor is not installed (scripts/install-deps.sh)")
        return 77
    runner = Steps(out)
    shot = runner.shot
    stack = Stack(source, bin_dir)
    clients = {}
    daemons = {}

    def oa(path, session=None):
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (stack.oa_port, path))
        if session:
            request.add_header("Cookie", "JSESSIONID1=" + session)
        with urllib.request.urlopen(request, timeout=10) as answer:
            return json.loads(answer.read().decode("utf-8"))

    def oa_sign_in(account):
        answer = oa("/oa/login?" + urllib.parse.urlencode({"loginName": account,
                                                             "password": "demo123"}))
        assert answer.get("flag"), answer
        return answer

    def server_signature(account):
        return oa_sign_in(account)["object"].get("signature", "")

    def step_sign_in():
        daemons["notifications"] = Notifications(os.path.join(stack.dir, "notifications"))
        b = clients["b"] = Client(stack, "b", "lisi")
        b.sign_in("demo123")
        b.wait_label("connection", "在线", timeout=40)
        a = clients["a"] = Client(stack, "a", "zhangsan")
        a.sign_in("demo123")
        a.wait_label("connection", "在线", timeout=40)

    def step_fifty_messages_one_notification():
        a = clients["a"]
        notifications = daemons["notifications"]
        # The main window in front with the focus, no chat open: messages are still told.
        a.press("会话", role="page tab")
        a.front()
        peer = Peer(stack, "1001pq3")
        try:
            for number in range(1, MESSAGES + 1):
                peer.say("1001pq1", stack.domain, "第 %d 条消息" % number, "王五", number)
            a.find("list item", "王五", timeout=60,
                   pred=lambda n: n.description == "未读 %d" % MESSAGES)
        finally:
            peer.stop()
        summary = "王五：%d 条新消息" % MESSAGES
        wait(lambda: [c for c in notifications.calls() if summary in c],
             "the notification counted up to %d" % MESSAGES)
        calls = notifications.calls()
        assert all(call[0] == "Lumora" for call in calls), calls
        # The first call makes the notification, every later one replaces it.
        assert calls[0][1] == 0 and calls[-1][1] != 0, calls
        assert len({call[1] for call in calls[1:]}) == 1, calls
        assert all("desktop-entry" in call and
                   call[call.index("desktop-entry") + 1] == "cn.lumora.Lumora"
                   for call in calls), calls
        time.sleep(0.5)
        shot("one-notification")
        assert notifications.count("displayed") == 1, \
            "%d notifications shown" % notifications.count("displayed")
        assert notifications.count("waiting") == 0
        assert notifications.count("history") == 0, "notifications were added, not replaced"
        notifications.ctl("close-all")
        wait(lambda: notifications.count("history") == 1, "the notification closed")
        [shown] = notifications.history()
        assert shown["appname"] == "Lumora", shown
        assert shown["summary"] == summary, shown
        assert shown["body"] == "第 %d 条消息" % MESSAGES, shown
        assert shown["icon_path"], "no icon: %r" % shown

    def group_notices(client, text):
        return [n for n in descendants(client.app)
                if a11y._role(n) == "list item" and a11y._name(n) == text]

    def module_pages(client):
        return [n for n in descendants(client.app)
                if a11y._role(n) == "filler" and a11y._name(n) == "Lumora OA"]

    def step_page_command_once():
        a, b = clients["a"], clients["b"]
        a.press("群组", role="page tab")
        a.press("创建群组")
        a.type_into("群组名称", "项目组")
        a.front()
        a11y.press(a.find("check box", "李四"))
        a.press("创建")
        group = a.find("list item", "项目组", timeout=30)
        wait(lambda: members_shown(group, 2), "the new group with its two members")
        rooms = os.path.join(stack.dir, "xmpp", "data", "conference%2e" +
                             stack.domain.replace(".", "%2e"), "config")
        wait(lambda: glob.glob(os.path.join(rooms, "*.dat")), "the room stored on the server")
        node = os.path.basename(glob.glob(os.path.join(rooms, "*.dat"))[0])[:-len(".dat")]
        jid = node.replace("%2e", ".") + "@conference." + stack.domain
        b.front()
        b.press("群组", role="page tab")
        b.open_row("项目组")
        b.wait_label("chat", "项目组")

        # Two OA modules in bridged windows, then the group-member page on top: three.
        a.press("应用", role="page tab")
        for module in ("待办", "审批"):
            a.open_row(module)
        try:
            wait(lambda: len(module_pages(a)) == 2, "two module windows open")
        except AssertionError:
            print([(a11y._role(n), a11y._name(n)) for n in descendants(a.app)
                   if "Lumora" in a11y._name(n) or a11y._role(n) in ("frame", "filler")])
            raise
        a.open_row("群成员管理")
        page = a.find("filler", "群成员管理", timeout=30)
        field = a11y.find("text", "群编号：", root=page, timeout=30)
        click(field)
        time.sleep(0.2)
        a11y.set_text(field, jid)
        a11y.find("text", "成员编号（逗号分隔）：", root=page, pred=lambda n: a11y.text_of(n) == "3")
        shot("three-windows")
        add = a11y.find("push button", "添加成员", root=page)
        # The page hears the client once its channel is up; the windows close once it sent.
        end_time = time.monotonic() + 20
        while True:
            if a11y._try(lambda: showing(page), False):
                click(add)
            try:
                wait(lambda: members_shown(group, 3), "王五 added by the page", timeout=3)
                break
            except AssertionError:
                if time.monotonic() > end_time:
                    raise
        # Every bridged window acted on the command (they all close on it).
        wait(lambda: not module_pages(a) and not [
            n for n in descendants(a.app) if a11y._role(n) == "filler" and
            a11y._name(n) == "群成员管理"], "the bridged windows closed")
        # A message after the command: the room hands it on after the notices of the
        # command, so once the other member has it, they have every notice the command made.
        a.press("群组", role="page tab")
        a.open_row("项目组")
        a.wait_label("chat", "项目组")
        a.type_into("消息输入", "命令之后")
        a.press("发送")
        b.front()
        b.find("list item", "命令之后", timeout=30)
        notices = group_notices(b, "张三邀请王五加入了本群")
        shot("one-notice", b)
        assert len(notices) == 1, "the member was added %d times" % len(notices)
        # The inviter reads the notice as its own.
        a.front()
        a.find("list item", "你邀请王五加入了本群", timeout=20)
        assert len(group_notices(a, "你邀请王五加入了本群")) == 1

    def signature_field(client):
        return client.find("text", "个性签名")

    def step_signature_after_escape():
        a = clients["a"]
        a.type_into("个性签名", "在开会")
        key(a11y.XK_RETURN)
        wait(lambda: server_signature("zhangsan") == "在开会", "the signature saved")
        field = signature_field(a)
        click(field)
        time.sleep(0.2)
        key(XK_END)
        a11y.type_text(field, "改了")
        wait(lambda: a11y.text_of(field) == "在开会改了", "the edit typed")
        key(XK_ESCAPE)
        wait(lambda: a11y.text_of(field) == "在开会", "Esc gives the saved signature back")
        shot("signature-after-escape", a)
        assert server_signature("zhangsan") == "在开会"

    def step_signature_after_switching_user():
        a = clients["a"]
        # 王五's own signature, set on the server as he would have set it elsewhere.
        session = oa_sign_in("wangwu")["sessionId"]
        oa("/oa/user/signature?" + urllib.parse.urlencode({"signature": "王五在出差"}), session)
        assert server_signature("wangwu") == "王五在出差"
        a.account = "wangwu"
        a.press("菜单")
        a.front()
        a11y.press(a.find("menu item", "切换用户"))
        a.sign_in("demo123")
        a.find("frame", "Lumora", timeout=40)
        a.wait_label("user", "王五", timeout=40)
        field = signature_field(a)
        wait(lambda: a11y.text_of(field) == "王五在出差", "the field shows 王五's signature")
        # Into the field and out again, nothing typed: nothing is uploaded for him.
        click(field)
        wait(lambda: field.getState().contains(pyatspi.STATE_FOCUSED), "the field focused")
        key(a11y.XK_TAB)
        wait(lambda: not field.getState().contains(pyatspi.STATE_FOCUSED), "the field left")
        shot("signature-other-user", a)
        # A negative check: the upload, had there been one, goes out as the field loses
        # the focus; the server is asked twice over a second.
        for _ in range(2):
            assert server_signature("wangwu") == "王五在出差", \
                "the previous user's signature was uploaded for 王五"
            time.sleep(0.5)
        assert a11y.text_of(field) == "王五在出差"
        assert server_signature("zhangsan") == "在开会"

    steps = [
        ("sign-in", step_sign_in),
        ("fifty-messages-one-notification", step_fifty_messages_one_notification),
        ("page-command-once", step_page_command_once),
        ("signature-after-escape", step_signature_after_escape),
        ("signature-after-switching-user", step_signature_after_switching_user),
    ]

    def dump_trees():
        for client in clients.values():
            a11y.dump(client.app, file=sys.stdout, max_depth=12)

    status = 1
    try:
        stack.start()
        status = runner.run(steps, on_failure=dump_trees)
    finally:
        if "notifications" in daemons:
            daemons["notifications"].stop()
            shutil.copytree(os.path.join(stack.dir, "notifications"),
                            os.path.join(out, "notifications"), dirs_exist_ok=True)
        stack.stop(keep=out)
    if status == 0:
        print("PASS: every step")
    return status


if __name__ == "__main__":
    sys.exit(main())
