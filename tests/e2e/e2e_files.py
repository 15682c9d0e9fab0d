"""End to end, as a person lives with files and colleagues: two clients against a local stack,
driven through the accessibility tree. A file of 300,000 bytes shows 292.97 KB in the chat and
in the transfer centre alike; opening it, or its folder, where no program takes it says so;
each colleague's mark in the contacts and in the chat's header follows their sign-in and
sign-out; the open chat says the chat connection is lost while the server is away, and stops
saying it once it is back.

Usage (through CTest): a11y-session -- /usr/bin/python3 e2e_files.py SOURCE_DIR BIN_DIR OUT_DIR
Screenshots of every step and the clients' homes with their logs are kept in OUT_DIR.
Exit status: 0 passed, 1 failed.
"""
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
sys.path.insert(0, HERE)

import a11y  # noqa: E402
from e2e_media import choose_file, descendants, showing  # noqa: E402
from e2e_signin import LABELS, Client, wait  # noqa: E402
from stack import Stack  # noqa: E402
from steps import Steps  # noqa: E402

LOST = "连接已断开，消息将在恢复后发送"
FILE = "三十万字节.bin"


def named(root, name):
    """The showing nodes under root with this accessible name."""
    return [node for node in descendants(root) if a11y._name(node) == name and showing(node)]


def main():
    source, bin_dir, out = sys.argv[1:4]
    runner = Steps(out)
    shot = runner.shot
    stack = Stack(source, bin_dir)
    clients = {}
    # The desktop's opener of client a finds no program for anything, as xdg-open says
    # with its status 3.
    no_program = tempfile.mkdtemp(prefix="no-program-")
    with open(os.path.join(no_program, "xdg-open"), "w") as opener:
        opener.write("#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\n"
                     "exit 3\n")
    os.chmod(os.path.join(no_program, "xdg-open"), 0o755)

    def contacts(client):
        return client.find("list", "联系人", pred=showing)

    def mark(client, root, name, online):
        """Waits for the presence mark of name under root to say online or offline."""
        text = "%s %s" % (name, "在线" if online else "离线")
        wait(lambda: named(root(), text), "%s: the mark %r" % (client.name, text), timeout=40)

    def header(client):
        """The open chat's header: the node that holds its title."""
        role, place = LABELS["chat"]
        return client.find(role, "李四", pred=lambda n: showing(n) and place(n)).parent

    def step_sign_in():
        b = clients["b"] = Client(stack, "b", "lisi")
        b.sign_in("demo123")
        b.wait_label("connection", "在线", timeout=40)
        path = os.environ["PATH"]
        os.environ["PATH"] = no_program + ":" + path
        try:
            a = clients["a"] = Client(stack, "a", "zhangsan")
        finally:
            os.environ["PATH"] = path
        a.sign_in("demo123")
        a.wait_label("connection", "在线", timeout=40)
        with open(os.path.join(a.home, "Documents", FILE), "wb") as f:
            f.write(bytes(i % 251 for i in range(300000)))

    def step_presence_both_ways():
        # b was online first: a told b on its sign-in, and b answered; each sees the other.
        a, b = clients["a"], clients["b"]
        a.press("联系人", role="page tab")
        mark(a, lambda: contacts(a), "李四", True)
        shot("a-sees-lisi-online", a)
        b.press("联系人", role="page tab")
        mark(b, lambda: contacts(b), "张三", True)
        assert named(contacts(b), "王五 离线"), "a colleague never signed in shows online"
        shot("b-sees-zhangsan-online", b)

    def step_file_size():
        a = clients["a"]
        a.press("联系人", role="page tab")
        a.open_row("李四")
        mark(a, lambda: header(a), "李四", True)
        choose_file(a, FILE)
        sent = a.find("list item", FILE, timeout=30,
                      pred=lambda n: n.description in ("已发送", "已送达"))
        wait(lambda: any(a11y._name(n).startswith("292.97 KB") for n in descendants(sent)),
             "the chat's row gives the file's size")
        shot("file-sent", a)
        a.press("传输", role="page tab")
        listed = a.find("list item", FILE, timeout=20,
                        pred=lambda n: showing(n) and n.description == "已完成")
        wait(lambda: named(listed, "292.97 KB"), "the transfer centre gives the file's size")
        shot("transfer-centre-size", a)

    def step_open_without_program():
        a = clients["a"]
        listed = a.find("list item", FILE, timeout=20, pred=showing)
        a11y.press(a11y.find("push button", "打开文件", root=listed))
        wait(lambda: named(listed, "没有可以打开这个文件的程序"),
             "the transfer centre says no program opens the file")
        shot("open-file-no-program", a)
        a.press("会话", role="page tab")
        a.open_row("李四")
        row = a.find("list item", FILE, timeout=20, pred=showing)
        a11y.press(a11y.find("push button", "打开文件夹", root=row))
        wait(lambda: named(row, "没有可以打开这个文件夹的程序"),
             "the chat says no program opens the folder")
        shot("open-folder-no-program", a)

    def step_presence_follows_sign_out_and_in():
        a, b = clients["a"], clients["b"]
        b.press("菜单")
        b.front()
        a11y.press(b.find("menu item", "退出登录"))
        b.find("frame", "Lumora 登录", timeout=30)
        mark(a, lambda: header(a), "李四", False)
        shot("lisi-signed-out", a)
        b.sign_in("demo123")
        b.wait_label("connection", "在线", timeout=40)
        # Now a was online first: b's sign-in told it.
        mark(a, lambda: header(a), "李四", True)
        shot("lisi-back", a)

    def step_connection_lost_bar():
        a = clients["a"]
        assert not a11y._try(lambda: a.find(None, LOST, timeout=1, pred=showing)), \
            "the lost-connection bar shows while connected"
        stack.stop_xmpp()
        a.find(None, LOST, timeout=60, pred=showing)
        mark(a, lambda: header(a), "李四", False)
        shot("connection-lost", a)
        stack.start_xmpp()
        a.wait_label("connection", "在线", timeout=90)
        wait(lambda: not a11y._try(lambda: a.find(None, LOST, timeout=1, pred=showing)),
             "the lost-connection bar gone once connected")
        mark(a, lambda: header(a), "李四", True)
        shot("connection-back", a)

    steps = [
        ("sign-in", step_sign_in),
        ("presence-both-ways", step_presence_both_ways),
        ("file-size", step_file_size),
        ("open-without-program", step_open_without_program),
        ("presence-follows-sign-out-and-in", step_presence_follows_sign_out_and_in),
        ("connection-lost-bar", step_connection_lost_bar),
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
