"""End to end, both languages as people use them: 张三 picks English in the sign-in window,
李四 (in Chinese) sends him a text and a picture through Qt's Chinese file dialog. In English
the main scene, the conversation list, the chat, the settings and the transfers name and
describe every control in English: no Chinese character is left but the users' own data (names,
departments, messages, file names) and the name of the language 中文 itself. The picture row
and the day separator are in the accessibility tree with a role and a name, a received text
says who wrote it, the side bar's tabs all fit, and after a restart the program is still
English.

Usage (through CTest): a11y-session -- /usr/bin/python3 e2e_language.py SOURCE_DIR BIN_DIR OUT_DIR
"""
import os
import re
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))

import pyatspi  # noqa: E402

import a11y  # noqa: E402
from e2e_media import click, descendants, key, png, showing  # noqa: E402
from e2e_signin import Client, wait  # noqa: E402
from stack import Stack  # noqa: E402
from steps import Steps  # noqa: E402

CJK = re.compile("[\u3000-\u303f\u3400-\u9fff\uff00-\uffef]")
TEXT = "你好，张三"
PICTURE = "图表.png"
# The users' own data, which no catalogue translates: the demo organisation's people and
# departments, what they sent, and the name of the Chinese language in its own script.
USER_DATA = ("张三", "李四", "王五", "研发部", "行政部", "Lumora 演示单位", TEXT, PICTURE, "中文")
XK_DOWN = 0xff54


def chinese_left(node):
    """Every showing control under node whose name or description holds Chinese that is not
    user data: (role, name, description)."""
    found = []
    for n in [node] + descendants(node):
        if not a11y._try(lambda: showing(n), False):
            continue
        name = a11y._name(n)
        description = a11y._try(lambda: n.description, "") or ""
        rest = name + "\n" + description
        for data in sorted(USER_DATA, key=len, reverse=True):
            rest = rest.replace(data, "")
        if CJK.search(rest):
            found.append((a11y._role(n), name, description))
    return found


def assert_english(client, where):
    left = chinese_left(client.app)
    assert not left, "%s: Chinese left in %d controls: %r" % (where, len(left), left[:12])


def extents(node):
    return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def main():
    source, bin_dir, out = sys.argv[1:4]
    runner = Steps(out)
    shot = runner.shot
    stack = Stack(source, bin_dir)
    clients = {}

    def sign_in_english(client):
        client.find("frame", "Lumora sign-in", timeout=60)
        client.type_into("Account", client.account)
        client.type_into(None, "demo123", role="password text")
        client.press("Sign in")
        client.find("frame", "Lumora", timeout=40)
        client.wait_label("connection", "Online", timeout=40)

    def step_english_at_sign_in():
        a = clients["a"] = Client(stack, "a", "zhangsan")
        a.find("frame", "Lumora 登录", timeout=60)
        language = a.find("combo box", "语言")
        a.front()
        a11y.focus(language)
        key(XK_DOWN)
        a.find("frame", "Lumora sign-in", timeout=10)
        time.sleep(0.3)
        assert_english(a, "the sign-in window")
        shot("sign-in-english", a)
        sign_in_english(a)
        a.wait_label("user", "张三")

    def step_chinese_sender():
        b = clients["b"] = Client(stack, "b", "lisi")
        b.sign_in("demo123")
        b.wait_label("connection", "在线", timeout=40)
        os.makedirs(os.path.join(b.home, "Pictures"), exist_ok=True)
        with open(os.path.join(b.home, "Pictures", PICTURE), "wb") as f:
            f.write(png(320, 200))
        b.press("联系人", role="page tab")
        b.front()
        b.open_row("张三")
        b.wait_label("chat", "张三")
        b.type_into("消息输入", TEXT)
        b.press("发送")
        b.find("list item", TEXT, timeout=30, pred=lambda n: n.description in ("已发送", "已送达"))
        # Qt's own file dialog speaks Chinese in the Chinese scene.
        b.front()
        a11y.press(b.find("push button", "发送图片", pred=showing))
        dialog = b.find("dialog", None, timeout=20, pred=lambda n: showing(n) and
                        a11y._name(n).startswith("选择要发送"))
        field = a11y.find("text", "文件名称(N)：", root=dialog, timeout=10)
        a11y.find("push button", None, root=dialog, timeout=10,
                  pred=lambda n: a11y._name(n).startswith("取消"))
        shot("qt-dialog-chinese", b)
        click(field)
        time.sleep(0.2)
        a11y.clear_text(field)
        a11y.type_text(field, PICTURE)
        time.sleep(0.3)
        key(0xff1b)
        time.sleep(0.3)
        key(a11y.XK_RETURN)
        wait(lambda: not showing(dialog), "the picker closes", timeout=10)
        b.find("list item", "图片 " + PICTURE, timeout=30,
               pred=lambda n: n.description in ("已发送", "已送达"))
        shot("sent-in-chinese", b)

    def step_conversations():
        a = clients["a"]
        a.press("Chats", role="page tab")
        row = a.find("list item", "李四", timeout=30, pred=showing)
        wait(lambda: [n for n in descendants(row) if a11y._name(n) == "[Picture]"],
             "the conversation's preview says [Picture]", timeout=30)
        # The six tabs share the side bar: the last one ends inside it, none is scrolled away.
        tabs = [a.find("page tab", name, pred=showing)
                for name in ("Chats", "Contacts", "Groups", "Apps", "Transfers", "Settings")]
        search = a.find("text", None, pred=lambda n: showing(n) and
                        extents(n).y > extents(tabs[0]).y)
        left = extents(tabs[0]).x
        right = max(extents(search).x + extents(search).width, left)
        for tab in tabs:
            e = extents(tab)
            assert e.width > 0 and left <= e.x and e.x + e.width <= right + 12, \
                "the tab %r lies outside the side bar (%d..%d, bar %d..%d)" % (
                    a11y._name(tab), e.x, e.x + e.width, left, right)
        assert_english(a, "the conversation list")
        shot("conversations-english", a)

    def step_chat():
        a = clients["a"]
        a.open_row("李四")
        a.wait_label("chat", "李四")
        picture = a.find("list item", "Picture " + PICTURE, timeout=30, pred=showing)
        wait(lambda: [n for n in descendants(picture) if a11y._role(n) == "image" and
                      a11y._name(n) == "Picture " + PICTURE and showing(n)],
             "the picture has an image node named after it", timeout=30)
        text = a.find("list item", "李四: " + TEXT, timeout=10, pred=showing)
        assert text.description == "Received", "the text row reads %r" % text.description
        a.type_into("Message", "Hello")
        a.press("Send")
        a.find("list item", "Me: Hello", timeout=30, pred=lambda n: showing(n) and
               n.description in ("Sent", "Delivered"))
        day = a.find("heading", "Today", timeout=10, pred=showing)
        assert a11y._role(day.parent) == "list item", "the day separator is outside its row"
        time.sleep(0.5)
        assert_english(a, "the chat")
        shot("chat-english", a)

    def step_settings():
        a = clients["a"]
        a.press("Settings", role="page tab")
        a.find("check box", "Sounds", timeout=10, pred=showing)
        a.find("combo box", "Sound", pred=showing)
        time.sleep(0.5)
        assert_english(a, "the settings")
        shot("settings-english", a)

    def step_transfers():
        a = clients["a"]
        a.press("Transfers", role="page tab")
        a.find("list item", PICTURE, timeout=30, pred=lambda n: showing(n) and
               n.description == "Done")
        time.sleep(0.3)
        assert_english(a, "the transfers")
        shot("transfers-english", a)

    def step_english_after_restart():
        a = clients["a"]
        a.press("Menu")
        a.front()
        a11y.press(a.find("menu item", "Quit"))
        a.process.wait(30)
        stack.clients.remove(a.process)
        a.process = stack.start_client(a.home)
        a.app = a11y.wait_for_app(pid=a.process.pid, timeout=60)
        sign_in_english(a)
        a.press("Chats", role="page tab")
        a.find("list item", "李四", timeout=30, pred=showing)
        assert_english(a, "the main window after a restart")
        shot("english-after-restart", a)

    steps = [
        ("english-at-sign-in", step_english_at_sign_in),
        ("chinese-sender", step_chinese_sender),
        ("conversations", step_conversations),
        ("chat", step_chat),
        ("settings", step_settings),
        ("transfers", step_transfers),
        ("english-after-restart", step_english_after_restart),
    ]
    status = 1
    try:
        stack.start()
        status = runner.run(steps)
    finally:
        stack.stop(keep=out)
    return status


if __name__ == "__main__":
    sys.exit(main())
