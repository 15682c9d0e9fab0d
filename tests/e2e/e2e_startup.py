"""End to end, the start of Lumora as a person sees it: the sign-in window comes up alone, a
second start while it is shown brings it forward (not the main window, still empty behind
it), the sign-in reaches the main window that is made after the sign-in window's first frame,
and a second start then brings the main window forward.

Usage (through CTest): a11y-session -- /usr/bin/python3 e2e_startup.py SOURCE_DIR BIN_DIR OUT_DIR
Screenshots of every step, and the client's home with its log, are kept in OUT_DIR.
"""
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))

import pyatspi  # noqa: E402

import a11y  # noqa: E402
import xwindows  # noqa: E402
from e2e_signin import LABELS  # noqa: E402
from stack import Stack  # noqa: E402
from steps import Steps  # noqa: E402

TIMEOUT = 20
SIGN_IN_TITLE = "Lumora 登录"
MAIN_TITLE = "Lumora - 张三"
APP_SUFFIX = " \u2014 Lumora"


def wait(condition, what, timeout=TIMEOUT):
    end = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > end:
            raise AssertionError("not within %ds: %s" % (timeout, what))
        time.sleep(0.2)


def shown_titles(pid):
    """The titles of the process's top-level windows that are mapped on the screen."""
    titles = []
    for window in xwindows.windows_of(pid):
        info = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True,
                              text=True).stdout
        if "Map State: IsViewable" not in info:
            continue
        name = subprocess.run(["xprop", "-id", str(window), "_NET_WM_NAME"],
                              capture_output=True, text=True).stdout
        title = name.partition("=")[2].strip().strip('"')
        # The desktop's title carries the application's name after the window's own.
        titles.append(title[:-len(APP_SUFFIX)] if title.endswith(APP_SUFFIX) else title)
    return titles


def log_text(home):
    folder = os.path.join(home, "Documents/lumora_kvt/log")
    text = b""
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as src:
            text += src.read()
    return text


def main():
    source, bin_dir, out = sys.argv[1:4]
    runner = Steps(out)
    shot = runner.shot
    stack = Stack(source, bin_dir)
    state = {}

    def find(role, name=None, timeout=TIMEOUT):
        return a11y.find(role, name, timeout=timeout, root=state["app"])

    def later_start():
        """A second start for the same user: it hands over to the running client and ends."""
        home = state["home"]
        handed = log_text(home).count("later start handed over".encode())
        later = subprocess.run([os.path.join(bin_dir, "lumora_kvt")], cwd=bin_dir,
                               env=stack.client_env(home), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=60)
        assert later.returncode == 0, "the later start ended with %d" % later.returncode
        wait(lambda: log_text(home).count("later start handed over".encode()) > handed,
             "the running client answered the later start")

    def step_sign_in_window_alone():
        state["home"] = stack.home("a", "zhangsan")
        client = stack.start_client(state["home"])
        state["pid"] = client.pid
        state["app"] = a11y.wait_for_app(pid=client.pid, timeout=60)
        find("frame", SIGN_IN_TITLE, timeout=60)
        wait(lambda: shown_titles(state["pid"]) == [SIGN_IN_TITLE],
             "the sign-in window alone on the screen (shown: %r)" % shown_titles(state["pid"]))

    def step_later_start_before_sign_in():
        later_start()
        titles = shown_titles(state["pid"])
        assert titles == [SIGN_IN_TITLE], "a later start showed %r" % titles

    def step_sign_in():
        xwindows.raise_windows(state["pid"])
        account = find("text", "账号")
        extents = account.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(extents.x + extents.width // 2,
                                            extents.y + extents.height // 2, "b1c")
        time.sleep(0.2)
        a11y.set_text(account, "zhangsan")
        a11y.set_text(find("password text"), "demo123")
        a11y.press(find("push button", "登录"))
        find("frame", MAIN_TITLE, timeout=40)
        wait(lambda: shown_titles(state["pid"]) == [MAIN_TITLE],
             "the main window alone on the screen (shown: %r)" % shown_titles(state["pid"]),
             timeout=40)
        role, place = LABELS["user"]
        user = a11y.find(role, None, timeout=TIMEOUT, root=state["app"], pred=place)
        wait(lambda: a11y.text_of(user) == "张三", "the signed-in user's name shown")

    def step_later_start_signed_in():
        later_start()
        titles = shown_titles(state["pid"])
        assert titles == [MAIN_TITLE], "a later start showed %r" % titles

    steps = [
        ("sign-in-window-alone", step_sign_in_window_alone),
        ("later-start-before-sign-in", step_later_start_before_sign_in),
        ("sign-in", step_sign_in),
        ("later-start-signed-in", step_later_start_signed_in),
    ]
    status = 1
    try:
        stack.start()
        status = runner.run(steps, after=lambda name: shot(name))
    finally:
        stack.stop(keep=out)
    if status == 0:
        print("PASS: every step")
    return status


if __name__ == "__main__":
    sys.exit(main())
