"""End to end, as a person writes every day: one client against a local stack, driven through
the accessibility tree. A draft stays with its own chat across switches and a restart, another
user on the same desktop sees none of it, and it is gone once sent; the box grows with its
lines and sends no blank lines around the text; the nudge rests after one; the road from the
search to a sent message by the keyboard alone; the picture viewer's zoom and its saved copy.

Usage (through CTest): a11y-session -- /usr/bin/python3 e2e_daily.py SOURCE_DIR BIN_DIR OUT_DIR
Screenshots of every step and the client's home with its logs are kept in OUT_DIR.
Exit status: 0 passed, 1 failed.
"""
import os
import stat
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
sys.path.insert(0, HERE)

import pyatspi  # noqa: E402

import a11y  # noqa: E402
from e2e_media import choose_file, click, descendants, key, png, showing  # noqa: E402
from e2e_signin import Client, messages_of, named, qt_control, wait  # noqa: E402
from stack import Stack  # noqa: E402
from steps import Steps  # noqa: E402

XK_PAGE_UP, XK_SHIFT_TAB = 0xff55, 0xfe20
SHIFT_L = 50  # keycode of Shift_L in Xvfb's default (evdev, pc105 us) keymap
ZHANGSAN_NODE = "1001pq1"


def shifted(sym):
    reg = pyatspi.Registry
    reg.generateKeyboardEvent(SHIFT_L, None, pyatspi.KEY_PRESS)
    reg.generateKeyboardEvent(sym, None, pyatspi.KEY_SYM)
    reg.generateKeyboardEvent(SHIFT_L, None, pyatspi.KEY_RELEASE)


def focused(node):
    return a11y._try(lambda: node.getState().contains(pyatspi.STATE_FOCUSED), False)


def main():
    source, bin_dir, out = sys.argv[1:4]
    runner = Steps(out)
    shot = runner.shot
    stack = Stack(source, bin_dir)
    clients = {}

    def box(client):
        return client.find("text", "消息输入")

    def box_text(client):
        return a11y.text_of(box(client))

    def open_contact(client, name):
        client.press("联系人", role="page tab")
        client.front()
        client.open_row(name)
        client.wait_label("chat", name)

    def wait_box(client, text):
        wait(lambda: box_text(client) == text,
             "the message box shows %r (it shows %r)" % (text, box_text(client)))

    def sent_row(client, name):
        return client.find("list item", name, timeout=30,
                           pred=lambda n: showing(n) and n.description in ("已发送", "已送达"))

    def drafts_file(client):
        return os.path.join(client.home, "Documents/lumora_kvt",
                            "drafts_%s.json" % ZHANGSAN_NODE)

    def step_sign_in():
        a = clients["a"] = Client(stack, "a", "zhangsan")
        a.sign_in("demo123")
        a.wait_label("connection", "在线", timeout=40)

    def step_draft_per_chat():
        a = clients["a"]
        open_contact(a, "李四")
        a.type_into("消息输入", "给李四的草稿")
        open_contact(a, "王五")
        wait_box(a, "")
        a.type_into("消息输入", "给王五的")
        open_contact(a, "李四")
        wait_box(a, "给李四的草稿")
        shot("draft-back-in-lisi", a)
        open_contact(a, "王五")
        wait_box(a, "给王五的")

    def quit(client):
        client.press("菜单")
        client.front()
        a11y.press(client.find("menu item", "退出"))
        client.process.wait(30)
        stack.clients.remove(client.process)

    def step_drafts_after_restart():
        a = clients["a"]
        quit(a)
        mode = stat.S_IMODE(os.stat(drafts_file(a)).st_mode)
        assert mode & 0o077 == 0, "the drafts file is readable by others (%o)" % mode
        a = clients["a"] = Client(stack, "a", "zhangsan")
        a.sign_in("demo123")
        a.wait_label("connection", "在线", timeout=40)
        open_contact(a, "李四")
        wait_box(a, "给李四的草稿")
        shot("draft-after-restart", a)
        open_contact(a, "王五")
        wait_box(a, "给王五的")

    def step_another_user_sees_none():
        # 李四 signs in on the same desktop account: 张三's draft to 王五 is not his.
        quit(clients["a"])
        b = clients["a"] = Client(stack, "a", "lisi")
        b.sign_in("demo123")
        b.wait_label("user", "李四", timeout=40)
        open_contact(b, "王五")
        wait_box(b, "")
        shot("other-user-empty-box", b)
        quit(b)
        assert os.path.exists(drafts_file(b)), "张三's drafts went with 李四's sign-in"
        a = clients["a"] = Client(stack, "a", "zhangsan")
        a.sign_in("demo123")
        a.wait_label("connection", "在线", timeout=40)
        open_contact(a, "王五")
        wait_box(a, "给王五的")

    def step_sent_draft_is_gone():
        a = clients["a"]
        open_contact(a, "李四")
        wait_box(a, "给李四的草稿")
        a.press("发送")
        sent_row(a, "给李四的草稿")
        wait_box(a, "")
        open_contact(a, "王五")
        wait_box(a, "给王五的")
        open_contact(a, "李四")
        wait_box(a, "")

    def step_box_grows_and_trims():
        a = clients["a"]
        field = box(a)
        a11y.focus(field)
        click(field)
        one = field.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).height
        # Two blank lines, four lines of text, two blank lines: Shift+Enter breaks the line.
        for part in ("", "", "第一行", "第二行", "第三行", "第四行", "", ""):
            if part:
                a11y.type_text(field, part)
            before = box_text(a)
            shifted(a11y.XK_RETURN)
            wait(lambda: box_text(a) != before, "Shift+Enter broke the line")
        wait(lambda: field.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).height > one * 2,
             "the box grew with its lines")
        shot("box-grown", a)
        key(a11y.XK_RETURN)
        row = sent_row(a, "第一行\n第二行\n第三行\n第四行")
        assert messages_of(row)[-1] == "第一行\n第二行\n第三行\n第四行", repr(row.name)
        wait_box(a, "")
        shot("sent-without-blank-lines", a)

    def step_nudge_rests():
        a = clients["a"]

        def nudges():
            return len([n for n in descendants(a.app)
                        if a11y._role(n) == "list item" and a11y._name(n) == "抖一抖"])

        before = nudges()
        button = a.find("push button", "抖一抖")
        # Three presses at once: the actions return once the presses were handled.
        for _ in range(3):
            a11y.press(button)
        wait(lambda: nudges() == before + 1, "the first nudge shown")
        shot("nudge-resting", a)
        assert nudges() == before + 1, "%d nudges sent for three presses" % (nudges() - before)

        # After its rest the nudge goes out again.
        def press_again():
            a11y.press(button)
            return nudges() == before + 2
        wait(press_again, "a nudge once the rest is over", timeout=15)

    def step_keyboard_road():
        a = clients["a"]
        a.press("联系人", role="page tab")
        a.type_into("搜索", "王五")
        # Enter in the search opens the first match, with the keyboard in its message box.
        key(a11y.XK_RETURN)
        a.wait_label("chat", "王五")
        field = box(a)
        wait(lambda: focused(field), "the message box has the keyboard")
        wait_box(a, "给王五的")
        a11y.type_text(field, "，键盘")
        key(a11y.XK_RETURN)
        sent_row(a, "给王五的，键盘")
        wait_box(a, "")
        shot("sent-by-keyboard", a)
        # Tab leaves the box instead of typing a tab; Shift+Tab comes back.
        key(a11y.XK_TAB)
        wait(lambda: not focused(field), "Tab moved the focus out of the message box")
        assert box_text(a) == "", repr(box_text(a))
        shifted(XK_SHIFT_TAB)
        wait(lambda: focused(field), "Shift+Tab brought the focus back")
        assert box_text(a) == "", repr(box_text(a))
        # Down from the search reaches the list, Enter there opens the chat.
        a.press("会话", role="page tab")
        search = a.find("text", "搜索")
        a11y.focus(search)
        click(search)
        key(0xff54)  # Down
        conversations = a.find("list", "会话")
        wait(lambda: focused(conversations), "Down moved to the conversations")
        key(0xff54)  # Down: the second conversation, 李四
        shot("list-by-keyboard", a)
        key(a11y.XK_RETURN)
        a.wait_label("chat", "李四")
        wait(lambda: focused(box(a)), "Enter in the list opened the chat for writing")
        # PageUp pages through the messages while writing, without typing into the box.
        key(XK_PAGE_UP)
        assert box_text(a) == "", repr(box_text(a))

    def in_view(client, name, whole=True):
        """Whether the message row named name lies inside the message list (whole), or shows
        at least in part; rows scrolled far away have no node at all."""
        messages = client.find("list", "消息列表")
        f = messages.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        for node in descendants(messages):
            if a11y._role(node) != "list item" or not named(node, name):
                continue
            e = a11y._try(lambda: node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))
            if not e or e.height <= 0:
                continue
            if whole and e.y >= f.y and e.y + e.height <= f.y + f.height:
                return True
            if not whole and e.y < f.y + f.height and e.y + e.height > f.y:
                return True
        return False

    def step_messages_by_keyboard():
        a = clients["a"]
        open_contact(a, "王五")
        field = box(a)
        wait(lambda: focused(field), "the message box has the keyboard")
        # Enough messages for a few pages, each sent with Enter.
        for i in range(1, 21):
            a11y.type_text(field, "page%02d" % i)
            key(a11y.XK_RETURN)
            wait_box(a, "")
        sent_row(a, "page20")
        messages = a.find("list", "消息列表")
        wait(lambda: in_view(a, "page20"), "the newest message in view")
        a11y.focus(messages)
        wait(lambda: focused(messages), "the messages have the keyboard")
        key(XK_PAGE_UP)
        wait(lambda: not in_view(a, "page20", whole=False), "PageUp paged towards older messages")
        shot("messages-paged-up", a)
        key(0xff56)  # Page_Down
        wait(lambda: in_view(a, "page20"), "PageDown paged back to the newest")
        reg = pyatspi.Registry
        reg.generateKeyboardEvent(a11y.CONTROL_L, None, pyatspi.KEY_PRESS)
        reg.generateKeyboardEvent(0xff50, None, pyatspi.KEY_SYM)  # Home
        reg.generateKeyboardEvent(a11y.CONTROL_L, None, pyatspi.KEY_RELEASE)
        wait(lambda: in_view(a, "给王五的，键盘") and not in_view(a, "page20", whole=False),
             "Ctrl+Home went to the oldest message")
        reg.generateKeyboardEvent(a11y.CONTROL_L, None, pyatspi.KEY_PRESS)
        reg.generateKeyboardEvent(0xff57, None, pyatspi.KEY_SYM)  # End
        reg.generateKeyboardEvent(a11y.CONTROL_L, None, pyatspi.KEY_RELEASE)
        wait(lambda: in_view(a, "page20"), "Ctrl+End went to the newest message")
        shot("messages-at-newest", a)

    def zoom_text(client):
        label = client.find("label", None, timeout=10,
                            pred=lambda n: showing(n) and a11y._name(n).startswith("缩放 "))
        return a11y._name(label)[len("缩放 "):]

    def step_picture_viewer():
        a = clients["a"]
        os.makedirs(os.path.join(a.home, "Pictures"), exist_ok=True)
        with open(os.path.join(a.home, "Pictures", "宽图.png"), "wb") as f:
            f.write(png(2400, 1200))
        open_contact(a, "李四")
        choose_file(a, "宽图.png", button="发送图片")
        row = sent_row(a, "宽图.png")
        # The thumbnail has no node of its own: it is the box above the row's time.
        wait(lambda: not [n for n in descendants(row) if a11y._role(n) == "label" and
                          a11y._name(n) == "图片" and showing(n)], "the thumbnail drawn")
        time_label = [n for n in descendants(row) if a11y._role(n) == "label" and showing(n) and
                      ":" in a11y._name(n)][-1]
        e = time_label.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(e.x + 20, e.y - 30, "b1c")
        a.find("push button", "原始大小", pred=showing)
        # Fitted, it tells its real zoom: the 2400 px picture is shown smaller than it is.
        fitted = zoom_text(a)
        assert fitted.endswith("%") and int(fitted[:-1]) < 100, fitted
        shot("viewer-fitted", a)
        a.press("原始大小")
        wait(lambda: zoom_text(a) == "100%", "原始大小 is 100%% (it says %s)" % zoom_text(a))
        shot("viewer-actual-size", a)
        # The wheel zooms in.
        flick = a.find("push button", "缩小", pred=showing).queryComponent().getExtents(
            pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(flick.x + 200, flick.y - 200, "abs")
        pyatspi.Registry.generateMouseEvent(flick.x + 200, flick.y - 200, "b4c")
        wait(lambda: int(zoom_text(a)[:-1]) > 100, "the wheel zoomed in")
        # Saved under a name typed without its extension: the picture's is added.
        a.press("保存图片")
        dialog = a.find("dialog", "保存图片", timeout=20, pred=showing)
        field = qt_control(dialog, "text", "File name:")
        assert a11y.text_of(field) == "宽图.png", "suggested %r" % a11y.text_of(field)
        shot("viewer-save-dialog", a)
        click(field)
        time.sleep(0.2)
        a11y.clear_text(field)
        # No file there starts so: no completer pop-up to take the Return.
        a11y.type_text(field, "副本")
        key(a11y.XK_RETURN)
        saved = os.path.join(a.home, "Documents", "副本.png")
        wait(lambda: os.path.exists(saved), "the copy saved as 副本.png")
        with open(saved, "rb") as f, open(os.path.join(a.home, "Pictures", "宽图.png"), "rb") as g:
            assert f.read() == g.read(), "the saved copy differs from the picture"
        a.find("label", None, pred=lambda n: showing(n) and a11y._name(n).startswith("图片已保存到") and
               a11y._name(n).endswith("副本.png"))
        shot("viewer-saved", a)
        key(0xff1b)

    steps = [
        ("sign-in", step_sign_in),
        ("draft-per-chat", step_draft_per_chat),
        ("drafts-after-restart", step_drafts_after_restart),
        ("another-user-sees-none", step_another_user_sees_none),
        ("sent-draft-is-gone", step_sent_draft_is_gone),
        ("box-grows-and-trims", step_box_grows_and_trims),
        ("nudge-rests", step_nudge_rests),
        ("keyboard-road", step_keyboard_road),
        ("messages-by-keyboard", step_messages_by_keyboard),
        ("picture-viewer", step_picture_viewer),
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
