"""End to end: the web session goes with its user. One client signs in, opens OA pages in a
bridged window and in the tabbed browser, switches to another user; the pages' windows are
gone, the next user's page runs in the next user's session (the OA test server says whose
session each request carried), and no file under the first user's folders holds the first
session's id; after quitting, no file holds either session's id.

Usage (through CTest): a11y-session -- /usr/bin/python3 e2e_websession.py SOURCE_DIR BIN_DIR OUT_DIR
Screenshots of every step, and the client's home with its logs, are kept in OUT_DIR.
"""
import json
import os
import sys
import time
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))

import a11y  # noqa: E402
from e2e_signin import Client, wait  # noqa: E402
from stack import Stack  # noqa: E402
from steps import Steps  # noqa: E402

TIMEOUT = 40


def window_names(client):
    """The names of the client's top-level windows, as the accessibility tree has them."""
    a11y._try(client.app.clearCache)
    return [a11y._name(window) for window in a11y._children(client.app)]


def files_holding(folder, text):
    found = []
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            try:
                if os.path.islink(path) or os.path.getsize(path) > (64 << 20):
                    continue
                with open(path, "rb") as src:
                    if text in src.read():
                        found.append(path)
            except OSError:
                pass
    return found


def main():
    source, bin_dir, out = sys.argv[1:4]
    runner = Steps(out)
    shot = runner.shot
    # The request log of the OA test server tells whose session each request carried.
    stack = Stack(source, bin_dir, oa_arguments=["--testing"])
    state = {}

    def requests():
        with urllib.request.urlopen("http://127.0.0.1:%d/test/requests" % stack.oa_port) as answer:
            return json.load(answer)

    def page_requests(path):
        return [r for r in requests() if r["path"] == path]

    def menu(client, item):
        client.press("菜单")
        client.front()
        a11y.press(client.find("menu item", item))

    def open_module(client, name):
        client.press("应用", role="page tab")
        client.open_row(name)

    def step_sign_in():
        a = state["a"] = Client(stack, "a", "zhangsan")
        a.sign_in("demo123")
        a.find("frame", "Lumora", timeout=TIMEOUT)
        a.wait_label("user", "张三", timeout=TIMEOUT)

    def step_open_pages():
        a = state["a"]
        open_module(a, "待办")
        open_module(a, "公告")
        # The pages loaded in the first user's session, their id in the address.
        def loaded():
            seen = page_requests("/oa/web/todo") + page_requests("/oa/web/notice")
            return len({r["path"] for r in seen if r.get("user") == "1"}) == 2
        wait(loaded, "both OA pages loaded in 张三's session", timeout=TIMEOUT)
        target = page_requests("/oa/web/todo")[0]["target"]
        state["session"] = urllib.parse.parse_qs(
            urllib.parse.urlsplit(target).query)["JSESSIONID1"][0].encode()
        wait(lambda: window_names(a).count("Lumora OA") == 2, "the two page windows",
             timeout=TIMEOUT)
        # The engine has the page in its cache and the server's cookie by now.
        wait(lambda: files_holding(a.home, state["session"]), "the session kept by the engine",
             timeout=TIMEOUT)
        shot("oa-pages-open")

    def step_switch_user():
        a = state["a"]
        menu(a, "切换用户")
        a.find("frame", "Lumora 登录", timeout=TIMEOUT)
        wait(lambda: "Lumora OA" not in window_names(a), "the page windows closed")
        wait(lambda: not files_holding(a.home, state["session"]),
             "no file under the home folder holding 张三's session id", timeout=TIMEOUT)
        shot("switched", a)

    def step_next_user():
        a = state["a"]
        a.account = "lisi"
        before = len(requests())
        a.sign_in("demo123")
        a.wait_label("user", "李四", timeout=TIMEOUT)
        open_module(a, "待办")

        def todo_loaded():
            return [r for r in requests()[before:] if r["path"] == "/oa/web/todo"]
        wait(todo_loaded, "李四's page loaded", timeout=TIMEOUT)
        wait(lambda: "Lumora OA" in window_names(a), "李四's page window", timeout=TIMEOUT)
        shot("next-user-page")
        later = requests()[before:]
        first = state["session"].decode()
        for request in later:
            for cookie in request.get("cookie", []):
                assert first not in cookie, "%s sent 张三's cookie" % request["path"]
        users = {r.get("user") for r in later if r["path"] == "/oa/web/todo"}
        assert users == {"2"}, "the page ran in the sessions of %r" % users
        assert not files_holding(a.home, state["session"]), "张三's session id kept on disk"
        target = [r for r in later if r["path"] == "/oa/web/todo"][0]["target"]
        state["next"] = urllib.parse.parse_qs(
            urllib.parse.urlsplit(target).query)["JSESSIONID1"][0].encode()
        wait(lambda: files_holding(a.home, state["next"]), "李四's session kept by the engine",
             timeout=TIMEOUT)

    def step_quit():
        # Quitting signed in ends the session as signing out does, engine files included.
        a = state["a"]
        menu(a, "退出")
        wait(lambda: a.process.poll() is not None, "the client ended", timeout=TIMEOUT)
        for session in (state["session"], state["next"]):
            held = files_holding(a.home, session)
            assert not held, "a session id kept after quitting in %r" % held

    steps = [
        ("sign-in", step_sign_in),
        ("open-oa-pages", step_open_pages),
        ("switch-user", step_switch_user),
        ("next-user", step_next_user),
        ("quit", step_quit),
    ]
    status = 1
    try:
        stack.start()
        status = runner.run(steps, after=lambda name: shot(name, state.get("a")))
    finally:
        stack.stop(keep=out)
    if status == 0:
        print("PASS: every step")
    return status


if __name__ == "__main__":
    sys.exit(main())
