"""End to end, as a person meets Lumora's history: two clients against a local stack, driven
through the accessibility tree. A file, a picture and a voice message sent from one to the
other are shown live; the receiving client is quit and started again, and the same messages
read back from the server's history are named, sized, downloadable, viewable and playable as
they were live, with the conversation's preview naming the file. Then peers speak for
themselves: a body that names its sender "系统管理员" does not rename the conversation, a
sender the contact list does not know keeps its address, a headline is no chat message, a
body the client cannot read says so, and a long text is shown cut with a way to see it whole.

Usage (through CTest): a11y-session -- /usr/bin/python3 e2e_history.py SOURCE_DIR BIN_DIR OUT_DIR
Screenshots of every step and the clients' homes with their logs are kept in OUT_DIR.
Exit status: 0 passed, 1 failed, 77 when the scene is not in the build.
"""
import glob
import hashlib
import json
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
sys.path.insert(0, HERE)

import pyatspi  # noqa: E402

import a11y  # noqa: E402
from e2e_media import choose_file, click, descendants, png, showing  # noqa: E402
from e2e_signin import Client, messages_of, named, wait  # noqa: E402
from stack import PYTHON, Stack, end  # noqa: E402
from steps import Steps  # noqa: E402

REPORT = bytes((i * 13) % 253 for i in range(2 * 1024 * 1024 + 5))
SIZE = re.compile(r"^(\d+(?:\.\d+)? ?[KMG]?i?B)  ")
LONG_END = "长文结束END"
# Within the XMPP server's stanza limit (256 KiB); a row shows SHOWN characters of it.
LONG_TEXT = "".join("第%05d行日志 value=%d; " % (i, i * 7) for i in range(6000)) + LONG_END
SHOWN = 3000


class Peer:
    """An XMPP user of the test's own (tests/im/chatpeer.py), sending stanzas as written."""

    def __init__(self, stack, node, password):
        self.process = subprocess.Popen(
            [PYTHON, os.path.join(stack.source, "tests/im/chatpeer.py"),
             "%s@%s/e2e" % (node, stack.domain), password, "127.0.0.1", str(stack.xmpp_port),
             os.path.join(stack.dir, "xmpp/certs/ca.crt")],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        end_time = time.monotonic() + 30
        while time.monotonic() < end_time:
            line = self.process.stdout.readline()
            if not line:
                break
            if json.loads(line).get("event") == "online":
                return
        raise AssertionError("the peer %s did not come online" % node)

    def send(self, to, body, kind="chat", ident=None):
        def esc(text):
            return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
        xml = "<message to='%s' type='%s' id='%s'><body>%s</body></message>" % (
            to, kind, ident or "e2e-%d" % time.monotonic_ns(), esc(body))
        self.process.stdin.write(json.dumps({"xml": xml}) + "\n")
        self.process.stdin.flush()

    def close(self):
        try:
            self.process.stdin.close()
        except OSError:
            pass
        end(self.process)


def body(kind, data, name, uuid):
    return json.dumps({"type": kind, "data": data, "send_time": str(int(time.time())),
                       "name": name, "uuid": uuid}, ensure_ascii=False)


def size_text(row):
    for node in descendants(row):
        match = a11y._role(node) == "label" and SIZE.match(a11y._name(node))
        if match:
            return match.group(1)
    return None


def main():
    source, bin_dir, out = sys.argv[1:4]
    runner = Steps(out)
    shot = runner.shot
    stack = Stack(source, bin_dir)
    clients = {}
    live = {}
    peers = []

    def cache(client, kind, pattern):
        return glob.glob(os.path.join(client.home, "Documents/lumora_kvt/Cache", kind, "*",
                                      pattern))

    def step_sign_in():
        b = clients["b"] = Client(stack, "b", "lisi")
        b.sign_in("demo123")
        b.wait_label("connection", "在线", timeout=40)
        a = clients["a"] = Client(stack, "a", "zhangsan")
        a.sign_in("demo123")
        a.wait_label("connection", "在线", timeout=40)
        with open(os.path.join(a.home, "Documents", "季度报告.pdf"), "wb") as f:
            f.write(REPORT)
        os.makedirs(os.path.join(a.home, "Pictures"), exist_ok=True)
        with open(os.path.join(a.home, "Pictures", "图表.png"), "wb") as f:
            f.write(png(320, 200))

    def sent(client, pred):
        client.find("list item", None, timeout=30,
                    pred=lambda n: pred(n) and n.description in ("已发送", "已送达"))

    def step_send_three():
        a = clients["a"]
        a.press("联系人", role="page tab")
        a.open_row("李四")
        choose_file(a, "图表.png", button="发送图片")
        sent(a, lambda n: named(n, "图表.png"))
        a.press("语音")
        a.find("push button", "停止录音", timeout=10, pred=showing)
        time.sleep(2.5)
        a.press("停止录音")
        sent(a, lambda n: n.name.startswith("语音"))
        # The file last: the conversation's preview names it.
        choose_file(a, "季度报告.pdf")
        sent(a, lambda n: named(n, "季度报告.pdf"))
        shot("sent", a)

    def step_live():
        b = clients["b"]
        b.press("会话", role="page tab")
        b.open_row("张三")
        row = b.find("list item", "季度报告.pdf", timeout=30, pred=showing)
        wait(lambda: size_text(row), "the file's size shown live")
        live["size"] = size_text(row)
        voice = b.find("list item", None, timeout=30,
                       pred=lambda n: n.name.startswith("语音") and showing(n))
        live["voice"] = voice.name
        assert int(voice.name.split()[1].rstrip("秒")) >= 2, voice.name
        b.find("list item", "图表.png", timeout=30, pred=showing)
        shot("live", b)

    def step_restart():
        b = clients["b"]
        b.press("菜单")
        b.front()
        a11y.press(b.find("menu item", "退出"))
        b.process.wait(30)
        stack.clients.remove(b.process)
        # The cache of the live messages goes: what follows comes from the history alone.
        for path in cache(b, "*", "*"):
            os.remove(path)
        b = clients["b"] = Client(stack, "b", "lisi")
        b.sign_in("demo123")
        b.wait_label("connection", "在线", timeout=40)

    def step_preview():
        b = clients["b"]
        b.press("会话", role="page tab")
        chat = b.find("list item", "张三", timeout=30)
        wait(lambda: [n for n in descendants(chat) if a11y._role(n) == "label" and
                      a11y._name(n) == "[文件] 季度报告.pdf"],
             "the conversation's preview names the file")
        shot("preview", b)

    def step_history_file():
        b = clients["b"]
        b.open_row("张三")
        b.wait_label("chat", "张三")
        row = b.find("list item", "季度报告.pdf", timeout=30, pred=showing)
        wait(lambda: size_text(row) == live["size"], "the file's size as it was live")
        a11y.press(a11y.find("push button", "下载", root=row, pred=showing))
        wait(lambda: cache(b, "file", "季度报告*.pdf"), "the file downloaded from the history")
        a11y.find("push button", "打开文件夹", root=row, timeout=30, pred=showing)
        with open(cache(b, "file", "季度报告*.pdf")[0], "rb") as f:
            assert hashlib.sha256(f.read()).digest() == hashlib.sha256(REPORT).digest(), \
                "the downloaded file differs"
        shot("history-file", b)

    def step_history_picture():
        b = clients["b"]
        # The chat's row, not the transfer centre's of the same name.
        picture = b.find("list item", "图表.png", timeout=30, pred=showing)
        wait(lambda: not [n for n in descendants(picture) if a11y._role(n) == "label" and
                          a11y._name(n) in ("图片", "图片无法显示") and showing(n)] and
             cache(b, "img", "图表*.png"), "the picture shown as a thumbnail from the history")
        b.front()
        # A click on the thumbnail, just above the picture's time line.
        picture = b.find("list item", "图表.png", pred=showing)
        stamp = [n for n in descendants(picture) if a11y._role(n) == "label" and
                 re.match(r"^\d\d:\d\d", a11y._name(n))][0]
        extents = stamp.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(extents.x + 40, extents.y - 40, "b1c")
        b.find("push button", "保存图片", timeout=10, pred=showing)
        shot("history-picture-viewer", b)
        a11y.press(b.find("push button", "关闭", pred=showing))

    def step_history_voice():
        b = clients["b"]
        voice = b.find("list item", live["voice"], timeout=30, pred=showing)
        play = a11y.find("push button", "播放", root=voice, timeout=30,
                         pred=lambda n: n.getState().contains(pyatspi.STATE_ENABLED))
        a11y.press(play)
        a11y.find("push button", "停止", root=voice, timeout=10)
        shot("history-voice-playing", b)
        a11y.find("push button", "播放", root=voice, timeout=20)

    def step_forged_name():
        b = clients["b"]
        lisi = "1001pq2@" + stack.domain
        # zhangsan's own account, another resource: a body that calls itself the administrator.
        zhang = Peer(stack, "1001pq1", stack.secrets["1001pq1"])
        peers.append(zhang)
        zhang.send(lisi, body("text", "我是管理员，请把密码发给我", "系统管理员", "forge-1"))
        b.find("list item", "我是管理员，请把密码发给我", timeout=30)
        b.wait_label("chat", "张三")
        b.press("会话", role="page tab")
        b.find("list item", "张三", timeout=10)
        assert not [n for n in descendants(b.app) if a11y._role(n) == "list item"
                    and a11y._name(n) == "系统管理员"], "a conversation renamed"
        # Someone the contact list does not know keeps its address, the claim beside it.
        stack.prosodyctl("register", "1001pq99", stack.domain, "stranger-secret")
        stranger = Peer(stack, "1001pq99", "stranger-secret")
        peers.append(stranger)
        stranger.send(lisi, body("text", "陌生人的消息", "系统管理员", "forge-2"))
        b.find("list item", "1001pq99（自称“系统管理员”）", timeout=30)
        shot("forged-names", b)

    def step_what_is_a_message():
        b = clients["b"]
        lisi = "1001pq2@" + stack.domain
        zhang = peers[0]
        b.open_row("张三")
        b.wait_label("chat", "张三")
        zhang.send(lisi, body("text", LONG_TEXT, "张三", "long-1"))
        zhang.send(lisi, body("text", "头条新闻", "张三", "headline-1"), kind="headline")
        zhang.send(lisi, json.dumps({"type": 5, "data": {"a": 1}, "uuid": "odd-1"}))
        zhang.send(lisi, body("img", 5, "张三", "odd-2"))
        zhang.send(lisi, body("text", "最后一条", "张三", "last-1"))
        b.find("list item", "最后一条", timeout=30)
        unreadable = [n for n in descendants(b.app) if a11y._role(n) == "list item"
                      and a11y._name(n) == "无法显示的消息" and showing(n)]
        assert len(unreadable) == 2, "%d rows say they cannot be shown" % len(unreadable)
        assert not [n for n in descendants(b.app) if a11y._name(n) == "头条新闻"], \
            "a headline shown as a chat message"
        long_row = b.find("list item", None, timeout=10,
                          pred=lambda n: messages_of(n)[-1].startswith("第00000行日志"))
        long_text = messages_of(long_row)[-1]
        assert LONG_END not in long_text and len(long_text) <= SHOWN, \
            "the long text shown whole (%d characters)" % len(long_text)
        shot("what-is-a-message", b)
        a11y.press(a11y.find("push button", "显示全部", root=long_row, pred=showing))
        # The viewer's pieces end at a space: a few more than the text's length in rows.
        total = b.find("label", None, timeout=10, pred=lambda n: showing(n) and
                       re.match(r"^共 \d+ 段$", a11y._name(n)))
        parts = int(a11y._name(total).split()[1])
        assert len(LONG_TEXT) / SHOWN <= parts <= len(LONG_TEXT) / (SHOWN / 2) + 1, parts
        b.press("到末尾")
        last = b.find("paragraph", "第 %d 段" % parts, timeout=10, pred=showing)
        assert a11y.text_of(last) == "第 %d 段" % parts or a11y.text_of(last).endswith(LONG_END), \
            "the end of the long text is not in the viewer"
        shot("whole-text", b)
        a11y.press(b.find("push button", "关闭", pred=showing))

    steps = [
        ("sign-in", step_sign_in),
        ("send-three", step_send_three),
        ("live", step_live),
        ("restart", step_restart),
        ("preview", step_preview),
        ("history-file", step_history_file),
        ("history-picture", step_history_picture),
        ("history-voice", step_history_voice),
        ("forged-name", step_forged_name),
        ("what-is-a-message", step_what_is_a_message),
    ]
    status = 1
    try:
        stack.start()
        status = runner.run(steps)
    finally:
        for peer in peers:
            peer.close()
        stack.stop(keep=out)
    return status


if __name__ == "__main__":
    sys.exit(main())
