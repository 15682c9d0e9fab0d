"""End to end, as a person downloads from an OA page of the tabbed browser: a file whose
transfer the server breaks off half-way is asked for once and shows as one failed download,
with a retry, in the download list and in the transfer centre (both retries tried); the same file downloaded
twice is kept twice, the second under a free name the save dialog already proposes.

Usage (through CTest): a11y-session -- /usr/bin/python3 e2e_downloads.py SOURCE_DIR BIN_DIR OUT_DIR
Screenshots of every step and the client's home with its logs are kept in OUT_DIR.
Exit status: 0 passed, 1 failed, 77 when the scene is not in the build.
"""
import glob
import json
import os
import sys
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
sys.path.insert(0, HERE)

import pyatspi  # noqa: E402

import a11y  # noqa: E402
from e2e_signin import Client, qt_control, wait  # noqa: E402
from stack import Stack  # noqa: E402
from steps import Steps  # noqa: E402


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def click(node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(extents.x + extents.width // 2,
                                        extents.y + extents.height // 2, "b1c")


def all_under(root, pred):
    out, queue = [], [root]
    while queue:
        node = queue.pop()
        if a11y._try(lambda: pred(node), False):
            out.append(node)
        queue.extend(a11y._children(node))
    return out


def main():
    source, bin_dir, out = sys.argv[1:4]
    runner = Steps(out)
    shot = runner.shot
    stack = Stack(source, bin_dir, oa_arguments=["--testing"])
    clients = {}

    def requests_of(name):
        with urllib.request.urlopen("http://127.0.0.1:%d/test/requests" % stack.oa_port) as r:
            return [e for e in json.load(r) if e["path"].endswith("/download/" + name)]

    def save_dialog(a):
        return a.find("dialog", None, timeout=20, pred=lambda n: showing(n) and
                      a11y._name(n).startswith("保存为"))

    def accept(a, dialog):
        """Return in the dialog's file-name field: the proposal as it stands. Its text."""
        field = qt_control(dialog, "text", "File name:")
        click(field)
        time.sleep(0.3)
        proposed = a11y.text_of(field)
        pyatspi.Registry.generateKeyboardEvent(a11y.XK_RETURN, None, pyatspi.KEY_SYM)
        wait(lambda: not showing(dialog), "the save dialog closes", timeout=10)
        return proposed

    def step_sign_in():
        a = clients["a"] = Client(stack, "a", "zhangsan")
        a.sign_in("demo123")
        a.wait_label("connection", "在线", timeout=40)

    def step_cut_download():
        a = clients["a"]
        a.press("应用", role="page tab")
        a.open_row("文档")
        link = a.find("link", "minutes.bin", timeout=40, pred=showing)
        shot("documents")
        click(link)
        accept(a, save_dialog(a))
        # The download list: one row, broken off, with its retry.
        retry = a.find("push button", "重新下载", timeout=40, pred=showing)
        shot("download-list-broken-off")
        buttons = all_under(a.app, lambda n: a11y._role(n) == "push button" and
                            a11y._name(n) == "重新下载")
        assert len(buttons) == 1, "%d rows with a retry" % len(buttons)
        assert not all_under(a.app, lambda n: a11y._role(n) == "dialog" and showing(n) and
                             a11y._name(n).startswith("保存为")), "asked again"
        # The engine's own restart is the one more request there may be.
        assert len(requests_of("minutes.bin")) <= 2, requests_of("minutes.bin")
        a.press("传输", role="page tab")
        a.find("list item", "minutes.bin", timeout=20, pred=lambda n: n.description == "失败")
        rows = all_under(a.app, lambda n: a11y._role(n) == "list item" and
                         a11y._name(n) == "minutes.bin")
        assert len(rows) == 1, "%d transfer rows" % len(rows)
        shot("transfer-centre-broken-off", a)
        # A retry asks nothing and runs in the same rows (the server breaks it off again).
        before = len(requests_of("minutes.bin"))
        a11y.press(retry)
        wait(lambda: len(requests_of("minutes.bin")) > before, "the retry's request")
        a.find("push button", "重新下载", timeout=40, pred=showing)
        a.find("list item", "minutes.bin", timeout=20, pred=lambda n: n.description == "失败")
        rows = all_under(a.app, lambda n: a11y._role(n) == "list item" and
                         a11y._name(n) == "minutes.bin")
        assert len(rows) == 1, "%d transfer rows after the retry" % len(rows)
        # The transfer centre's own retry does the same.
        before = len(requests_of("minutes.bin"))
        a11y.press(a.find("push button", "重试", timeout=20, pred=showing))
        wait(lambda: len(requests_of("minutes.bin")) > before, "the transfer centre's retry")
        a.find("list item", "minutes.bin", timeout=40, pred=lambda n: n.description == "失败")
        assert not all_under(a.app, lambda n: a11y._role(n) == "dialog" and showing(n) and
                             a11y._name(n).startswith("保存为")), "asked again"
        shot("retried-from-the-transfer-centre", a)

    def step_same_name_twice():
        a = clients["a"]
        a.press("应用", role="page tab")
        a.open_row("文档")

        def saved():
            return sorted(os.path.basename(p) for p in
                          glob.glob(os.path.join(a.home, "Documents", "**", "report*.bin"),
                                    recursive=True)
                          if os.path.getsize(p) == 1536)
        for count, expected in ((1, "report.bin"), (2, "report (1).bin")):
            click(a.find("link", "report.bin", timeout=40, pred=showing))
            proposed = accept(a, save_dialog(a))
            assert proposed == expected, "proposed %r, not %r" % (proposed, expected)
            wait(lambda: len(saved()) == count, "%d files kept" % count)
        assert saved() == ["report (1).bin", "report.bin"], saved()
        shot("both-kept")

    steps = [
        ("sign-in", step_sign_in),
        ("cut-download", step_cut_download),
        ("same-name-twice", step_same_name_twice),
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
