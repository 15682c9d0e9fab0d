"""End to end, as a person uses Lumora's files, pictures and pages: two clients against a
local stack, driven through the accessibility tree. A file sent through the picker arrives
byte for byte with its progress seen, an 8 GiB upload is cancelled, a screen capture and a
picture from the picture picker are sent and shown inline on the other side, a voice message
recorded from the test tone is played there, the transfer centre lists them, the OA modules
are shown and the group-member page opened from them adds a member to a group, the language
switch turns the window English at once, and a file link in an OA page of the tabbed browser
is saved and listed in the transfer centre.

Usage (through CTest): a11y-session -- /usr/bin/python3 e2e_media.py SOURCE_DIR BIN_DIR OUT_DIR
Screenshots of every step and the clients' homes with their logs are kept in OUT_DIR.
Exit status: 0 passed, 1 failed, 77 when the scene is not in the build.
"""
import glob
import hashlib
import os
import sys
import time
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
sys.path.insert(0, HERE)

import pyatspi  # noqa: E402

import a11y  # noqa: E402
from e2e_signin import Client, messages_of, qt_control, wait  # noqa: E402
from stack import Stack  # noqa: E402
from steps import Steps  # noqa: E402

REPORT = bytes((i * 7) % 251 for i in range(3 * 1024 * 1024 + 17))


def png(width, height):
    """A PNG of a colour gradient, written by hand so the test needs no image library."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
    rows = b"".join(b"\0" + bytes(v for x in range(width)
                                   for v in (x * 255 // width, y * 255 // height, 160))
                    for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def descendants(node):
    out, queue = [], [node]
    while queue:
        current = queue.pop()
        children = a11y._children(current)
        out.extend(children)
        queue.extend(children)
    return out


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def click(node):
    """A click of the mouse in the middle of node, as a person presses or focuses it."""
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(extents.x + extents.width // 2,
                                        extents.y + extents.height // 2, "b1c")


def key(sym):
    pyatspi.Registry.generateKeyboardEvent(sym, None, pyatspi.KEY_SYM)


def choose_file(client, name, button="发送文件"):
    """The picker of 发送文件 or 发送图片: the file's name typed into the dialog (which opens
    in the documents or the pictures folder), Escape for the name completer's pop-up, Return
    to accept. The tool button is the one shown: the capture's offer bears a 发送图片 too."""
    client.front()
    a11y.press(client.find("push button", button, pred=showing))
    dialog = client.find("dialog", None, timeout=20, pred=lambda n: showing(n) and
                         a11y._try(lambda: n.name, "").startswith("选择要发送"))
    field = qt_control(dialog, "text", "File name:")
    click(field)
    time.sleep(0.2)
    a11y.clear_text(field)
    a11y.type_text(field, name)
    time.sleep(0.3)
    key(0xff1b)
    time.sleep(0.3)
    key(a11y.XK_RETURN)
    wait(lambda: not showing(dialog), "the picker closes", timeout=10)


def main():
    source, bin_dir, out = sys.argv[1:4]
    runner = Steps(out)
    shot = runner.shot
    stack = Stack(source, bin_dir)
    clients = {}

    def step_sign_in():
        b = clients["b"] = Client(stack, "b", "lisi")
        b.sign_in("demo123")
        b.wait_label("connection", "在线", timeout=40)
        a = clients["a"] = Client(stack, "a", "zhangsan")
        a.sign_in("demo123")
        a.wait_label("connection", "在线", timeout=40)
        with open(os.path.join(a.home, "Documents", "季度报告.pdf"), "wb") as f:
            f.write(REPORT)
        with open(os.path.join(a.home, "Documents", "大文件.iso"), "wb") as f:
            f.truncate(8 << 30)

    def step_file_a_to_b():
        a, b = clients["a"], clients["b"]
        a.press("联系人", role="page tab")
        a.open_row("李四")
        choose_file(a, "季度报告.pdf")
        a.find("list item", "季度报告.pdf", timeout=30,
               pred=lambda n: n.description in ("已发送", "已送达"))
        shot("file-sent", a)
        b.press("会话", role="page tab")
        b.open_row("张三")
        b.find("list item", "季度报告.pdf", timeout=30)
        a11y.press(b.find("push button", "下载", pred=showing))
        wait(lambda: glob.glob(os.path.join(b.home, "Documents/lumora_kvt/Cache/file/*/季度报告*.pdf")),
             "the file in the cache of the other side", timeout=30)
        time.sleep(1)
        got = glob.glob(os.path.join(b.home, "Documents/lumora_kvt/Cache/file/*/季度报告*.pdf"))[0]
        with open(got, "rb") as f:
            assert hashlib.sha256(f.read()).digest() == hashlib.sha256(REPORT).digest(), \
                "the received file differs"
        shot("file-received", b)

    def step_upload_cancelled():
        a = clients["a"]
        a.press("会话", role="page tab")
        a.open_row("李四")
        choose_file(a, "大文件.iso")
        a.find("progress bar", "传输进度", timeout=20, pred=showing)
        time.sleep(0.5)
        shot("upload-progress", a)
        # The row's own 取消: other pages hold more that are not shown.
        a11y.press(a.find("push button", "取消", pred=showing))
        a.find("list item", "大文件.iso", timeout=10, pred=lambda n: n.description == "发送失败")
        shot("upload-cancelled", a)

    def step_capture_sent():
        a, b = clients["a"], clients["b"]
        a.press("截图")
        time.sleep(1.5)
        mouse = pyatspi.Registry.generateMouseEvent
        mouse(420, 330, "abs")
        mouse(420, 330, "b1p")
        for step in range(1, 11):
            mouse(420 + step * 40, 330 + step * 30, "abs")
            time.sleep(0.05)
        mouse(820, 630, "b1r")
        time.sleep(0.5)
        shot("capture-selected")
        mouse(600, 480, "b1d")
        offer = a.find("push button", "发送图片", timeout=10, pred=showing)
        shot("capture-offered", a)
        a11y.press(offer)
        a.find("list item", None, timeout=30, pred=lambda n: messages_of(n)[-1].startswith("截图") and
               n.description in ("已发送", "已送达"))
        b.find("list item", None, timeout=30, pred=lambda n: messages_of(n)[-1].startswith("截图"))
        wait(lambda: glob.glob(os.path.join(b.home, "Documents/lumora_kvt/Cache/img/*/截图*.jpg")),
             "the picture fetched on the other side", timeout=30)
        time.sleep(1)
        shot("capture-inline", b)

    def step_picture_sent():
        a, b = clients["a"], clients["b"]
        os.makedirs(os.path.join(a.home, "Pictures"), exist_ok=True)
        with open(os.path.join(a.home, "Pictures", "图表.png"), "wb") as f:
            f.write(png(320, 200))
        a.front()
        choose_file(a, "图表.png", button="发送图片")
        a.find("list item", "图表.png", timeout=30,
               pred=lambda n: n.description in ("已发送", "已送达"))
        shot("picture-sent", a)
        b.front()
        picture = b.find("list item", "图表.png", timeout=30)
        # The thumbnail is drawn: the row's stand-in label ("图片" while loading,
        # "图片无法显示" when it cannot be decoded) is gone.
        wait(lambda: not [n for n in descendants(picture) if a11y._role(n) == "label" and
                          a11y._name(n) in ("图片", "图片无法显示") and showing(n)] and
             glob.glob(os.path.join(b.home, "Documents/lumora_kvt/Cache/img/*/图表*.png")),
             "the picture shown as a thumbnail on the other side", timeout=30)
        time.sleep(0.5)
        shot("picture-inline", b)

    def step_voice():
        a, b = clients["a"], clients["b"]
        a.press("联系人", role="page tab")
        a.open_row("李四")
        a.press("语音")
        a.find("push button", "停止录音", timeout=10, pred=showing)
        time.sleep(2.5)
        shot("voice-recording", a)
        a.press("停止录音")
        a.find("list item", None, timeout=30, pred=lambda n: n.name.startswith("语音") and
               n.description in ("已发送", "已送达"))
        shot("voice-sent", a)
        b.press("会话", role="page tab")
        b.open_row("张三")
        # Its length is what the server read from the recording: at least the time waited.
        voice = b.find("list item", None, timeout=30, pred=lambda n: n.name.startswith("语音") and
                       int(n.name.split()[1].rstrip("秒")) >= 2)
        play = a11y.find("push button", "播放", root=voice, timeout=30,
                         pred=lambda n: n.getState().contains(pyatspi.STATE_ENABLED))
        a11y.press(play)
        a11y.find("push button", "停止", root=voice, timeout=10)
        shot("voice-playing", b)
        a11y.find("push button", "播放", root=voice, timeout=20)
        shot("voice-played", b)

    def step_transfer_centre():
        a = clients["a"]
        a.press("传输", role="page tab")
        a.find("list item", "大文件.iso", timeout=10, pred=lambda n: n.description == "已取消")
        a.find("list item", "季度报告.pdf", timeout=10, pred=lambda n: n.description == "已完成")
        shot("transfer-centre", a)

    def step_apps():
        a = clients["a"]
        a.press("应用", role="page tab")
        a.find("list item", "待办", timeout=20)
        shot("apps", a)

    def members_shown(group, count):
        label = "%d 位成员" % count
        return any(a11y._role(n) == "label" and a11y._name(n) == label
                   for n in descendants(group))

    def step_group_command():
        a = clients["a"]
        a.press("群组", role="page tab")
        a.press("创建群组")
        a.type_into("群组名称", "项目组")
        a.front()
        a11y.press(a.find("check box", "李四"))
        a.press("创建")
        group = a.find("list item", "项目组", timeout=30)
        wait(lambda: members_shown(group, 2), "the new group with its two members")
        # The room's address, as the OA system knows its groups: the server's stored room.
        rooms = os.path.join(stack.dir, "xmpp", "data", "conference%2e" +
                             stack.domain.replace(".", "%2e"), "config")
        wait(lambda: glob.glob(os.path.join(rooms, "*.dat")), "the room stored on the server")
        node = os.path.basename(glob.glob(os.path.join(rooms, "*.dat"))[0])[:-len(".dat")]
        jid = node.replace("%2e", ".") + "@conference." + stack.domain
        a.press("应用", role="page tab")
        a.open_row("群成员管理")
        page = a.find("filler", "群成员管理", timeout=30)
        field = a11y.find("text", "群编号：", root=page, timeout=30)
        click(field)
        time.sleep(0.2)
        a11y.set_text(field, jid)
        a11y.find("text", "成员编号（逗号分隔）：", root=page, pred=lambda n: a11y.text_of(n) == "3")
        shot("group-page")
        # The page hears the client once its channel is up; until then a click goes nowhere.
        # The page closes once it has sent the command.
        add = a11y.find("push button", "添加成员", root=page)
        end_time = time.monotonic() + 20
        while True:
            # A click, not the button's accessible press: the engine's press only focuses it.
            if a11y._try(lambda: showing(page), False):
                click(add)
            try:
                wait(lambda: members_shown(group, 3), "王五 added to the group by the page",
                     timeout=3)
                break
            except AssertionError:
                if time.monotonic() > end_time:
                    raise
        a.press("群组", role="page tab")
        shot("group-grown", a)
        a.open_row("项目组")
        a.wait_label("chat", "项目组")
        a.press("群成员")
        a.find("list item", "王五", timeout=10, pred=showing)
        shot("group-members", a)
        a.press("关闭")

    def step_browser_download():
        # Last: the browser's windows stay over the main window. The scene is English now.
        a = clients["a"]
        a.press("Apps", role="page tab")
        a.open_row("文档")
        link = a.find("link", "report.bin", timeout=40, pred=showing)
        shot("browser-documents")
        click(link)
        dialog = a.find("dialog", None, timeout=20, pred=lambda n: showing(n) and
                        a11y._name(n).startswith("保存为"))
        field = qt_control(dialog, "text", "File name:")
        click(field)
        time.sleep(0.3)
        key(a11y.XK_RETURN)
        wait(lambda: not showing(dialog), "the save dialog closes", timeout=10)
        # The first download is offered the file save location (the documents folder here),
        # not the program's folder nor the client's own data folder with its settings and logs.
        saved = os.path.join(a.home, "Documents", "report.bin")
        wait(lambda: os.path.exists(saved) and os.path.getsize(saved) == 1536,
             "report.bin saved in the file save location")
        assert not os.path.exists(os.path.join(bin_dir, "report.bin")), \
            "the download went to the program's folder"
        assert not glob.glob(os.path.join(a.home, "Documents", "lumora_kvt", "**", "report.bin"),
                             recursive=True), "the download went to the client's data folder"
        # The download list opens on the screen, wholly inside it.
        listing = a.find(None, None, timeout=20, pred=lambda n: showing(n) and
                         a11y._name(n).startswith("下载中心"))
        box = listing.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        width, height = (int(v) for v in os.environ.get("A11Y_SCREEN", "1600x1000x24")
                         .split("x")[:2])
        assert box.x >= 0 and box.y >= 0 and box.x + box.width <= width and \
            box.y + box.height <= height, "the download list lies off the screen: %s" % (
                (box.x, box.y, box.width, box.height),)
        assert (box.x, box.y) != (0, 0), "the download list opened in the corner"
        shot("download-list")
        a.press("Transfers", role="page tab")
        a.find("list item", "report.bin", timeout=20,
               pred=lambda n: n.description in ("已完成", "Done"))
        shot("browser-download", a)

    def step_settings_english():
        a = clients["a"]
        a.press("设置", role="page tab")
        a.find("check box", "声音提醒", timeout=10)
        shot("settings", a)
        language = a.find("combo box", "语言", pred=showing)
        # The keyboard way: the combo box focused, the arrow key down picks English.
        a11y.focus(language)
        key(0xff54)
        a.find("page tab", None, timeout=10, pred=lambda n: n.name == "Settings")
        time.sleep(0.5)
        shot("settings-english", a)

    steps = [
        ("sign-in", step_sign_in),
        ("file-a-to-b", step_file_a_to_b),
        ("upload-cancelled", step_upload_cancelled),
        ("capture-sent", step_capture_sent),
        ("picture-sent", step_picture_sent),
        ("voice", step_voice),
        ("transfer-centre", step_transfer_centre),
        ("apps", step_apps),
        ("group-command", step_group_command),
        ("settings", step_settings_english),
        ("browser-download", step_browser_download),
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
