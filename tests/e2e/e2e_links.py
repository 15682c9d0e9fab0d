"""End to end, as a person meets planted links and a second client holding the settings:
two clients against a local stack, driven through the accessibility tree. With the file
cache's folder a link to elsewhere, a received file is not downloaded there and its row says
that the folder cannot be written; with the capture folder a link, a screen capture is not
saved through it and the window says so; while another process holds the settings' lock,
switching the language turns the window English at once and the choice reaches setting.ini
once the lock is free.

Usage (through CTest): a11y-session -- /usr/bin/python3 e2e_links.py SOURCE_DIR BIN_DIR OUT_DIR
Screenshots of every step and the clients' homes with their logs are kept in OUT_DIR.
Exit status: 0 passed, 1 failed.
"""
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
sys.path.insert(0, HERE)

import pyatspi  # noqa: E402

import a11y  # noqa: E402
from e2e_media import choose_file, key, showing  # noqa: E402
from e2e_signin import Client, wait  # noqa: E402
from stack import Stack  # noqa: E402
from steps import Steps  # noqa: E402

# Far above the moment a write may take, far below the half minute a held lock cost.
RESPONSIVE = 10


def plant_link(home, below, target):
    """Puts a link to target where Documents/<below> was."""
    path = os.path.join(home, "Documents", below)
    if os.path.islink(path) or os.path.isfile(path):
        os.remove(path)
    elif os.path.isdir(path):
        shutil.rmtree(path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    os.makedirs(target, exist_ok=True)
    os.symlink(target, path)
    return path


def entries(folder):
    return sorted(os.path.relpath(os.path.join(root, name), folder)
                  for root, dirs, files in os.walk(folder) for name in dirs + files)


def settings_text(client):
    try:
        with open(os.path.join(client.home, "Documents", "lumora_kvt", "setting.ini"),
                  encoding="utf-8") as f:
            return f.read()
    except OSError:
        return ""


class LockHolder:
    """Another client process holding a lock file, as QSettings takes it."""

    def __init__(self, bin_dir, path):
        program = os.path.join(os.path.dirname(bin_dir), "tests-bin", "lockpeer")
        self.process = subprocess.Popen([program], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        assert self.ask("lock " + path) == "locked", "the peer did not get the lock"

    def ask(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()

    def release(self):
        assert self.ask("unlock") == "unlocked"
        self.ask("exit")
        self.process.wait(10)


def main():
    source, bin_dir, out = sys.argv[1:4]
    runner = Steps(out)
    shot = runner.shot
    stack = Stack(source, bin_dir)
    clients = {}
    elsewhere = os.path.join(stack.dir, "elsewhere")

    def step_sign_in():
        b = clients["b"] = Client(stack, "b", "lisi")
        b.sign_in("demo123")
        b.wait_label("connection", "在线", timeout=40)
        a = clients["a"] = Client(stack, "a", "zhangsan")
        a.sign_in("demo123")
        a.wait_label("connection", "在线", timeout=40)
        with open(os.path.join(a.home, "Documents", "说明.txt"), "w", encoding="utf-8") as f:
            f.write("只给李四看\n")

    def step_linked_cache_refused():
        a, b = clients["a"], clients["b"]
        outside = os.path.join(elsewhere, "cache")
        plant_link(b.home, "lumora_kvt/Cache/file", outside)
        a.press("联系人", role="page tab")
        a.open_row("李四")
        choose_file(a, "说明.txt")
        a.find("list item", "说明.txt", timeout=30,
               pred=lambda n: n.description in ("已发送", "已送达"))
        b.press("会话", role="page tab")
        b.open_row("张三")
        b.find("list item", "说明.txt", timeout=30)
        a11y.press(b.find("push button", "下载", pred=showing))
        b.find("label", None, timeout=20,
               pred=lambda n: a11y._name(n).startswith("下载失败，文件夹无法写入"))
        shot("download-refused", b)
        assert entries(outside) == [], "written through the link: %r" % entries(outside)

    def step_linked_capture_refused():
        a = clients["a"]
        outside = os.path.join(elsewhere, "img")
        plant_link(a.home, "lumora_kvt/Cache/img", outside)
        a.press("会话", role="page tab")
        a.open_row("李四")
        a.press("截图")
        time.sleep(1.5)
        mouse = pyatspi.Registry.generateMouseEvent
        mouse(420, 330, "abs")
        mouse(420, 330, "b1p")
        for step in range(1, 11):
            mouse(420 + step * 30, 330 + step * 20, "abs")
            time.sleep(0.05)
        mouse(720, 530, "b1r")
        time.sleep(0.5)
        mouse(570, 430, "b1d")
        box = a.find(None, None, timeout=20, pred=lambda n: showing(n) and any(
            a11y._name(c).startswith("截图保存失败") for c in a11y._children(n)))
        shot("capture-refused")
        a11y.press(a11y.find("push button", None, root=box, timeout=5))
        assert entries(outside) == [], "written through the link: %r" % entries(outside)
        # The capture stays open after the failure; its 取消 ends it.
        confirm = a.find("push button", "确定", pred=showing)
        a11y.press(a.find("push button", "取消", pred=showing))
        wait(lambda: not a11y._try(lambda: showing(confirm), False), "the capture closed")

    def step_language_while_settings_locked():
        a = clients["a"]
        lock = os.path.join(a.home, "Documents", "lumora_kvt", "setting.ini.lock")
        holder = LockHolder(bin_dir, lock)
        try:
            a.press("设置", role="page tab")
            language = a.find("combo box", "语言", pred=showing)
            a11y.focus(language)
            key(0xff54)
            # The window answers at once: English, and the next page opens.
            a.find("page tab", "Settings", timeout=RESPONSIVE)
            a.press("Apps", role="page tab")
            a.find("list item", "待办", timeout=RESPONSIVE)
            shot("english-while-locked", a)
            assert "language=en" not in settings_text(a), "written while another held the lock"
        finally:
            holder.release()
        wait(lambda: "language=en" in settings_text(a), "the language in setting.ini", timeout=20)
        a.press("Settings", role="page tab")
        shot("english-kept", a)

    steps = [
        ("sign-in", step_sign_in),
        ("linked-cache-refused", step_linked_cache_refused),
        ("linked-capture-refused", step_linked_capture_refused),
        ("language-while-settings-locked", step_language_while_settings_locked),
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
