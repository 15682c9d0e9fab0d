"""End to end, a bridged OA window whose page process dies: the signed-in client opens the
"待办" module in a bridged window, the window's page process is killed, the window says so
and offers to reload, and "Yes" brings the page back in a new page process.

Usage (through CTest): a11y-session -- /usr/bin/python3 e2e_webwindows.py SOURCE_DIR BIN_DIR OUT_DIR
Screenshots of every step and the client's logs are kept in OUT_DIR.
Exit status: 0 passed, 1 failed.
"""
import os
import signal
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
sys.path.insert(0, HERE)

import a11y  # noqa: E402
from e2e_signin import Client, qt_control, wait  # noqa: E402
from stack import Stack  # noqa: E402
from steps import Steps  # noqa: E402


def processes():
    """{pid: (parent pid, command line)} of every process (the engine's processes rewrite
    theirs into one string)."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                command = f.read().replace(b"\0", b" ")
        except (OSError, ValueError, IndexError):
            continue
        found[int(entry)] = (parent, command)
    return found


def page_processes(client_pid):
    """Process ids of the web engine's page processes of the client: the children of its
    zygote (the engine forks page processes from it; they keep the zygote's command line)."""
    table = processes()
    zygotes = [pid for pid, (parent, command) in table.items()
               if parent == client_pid and b"--type=zygote" in command
               and b"--no-zygote-sandbox" not in command]
    return sorted(pid for pid, (parent, _) in table.items() if parent in zygotes)


def main():
    source, bin_dir, out = sys.argv[1:4]
    runner = Steps(out)
    shot = runner.shot
    stack = Stack(source, bin_dir)
    state = {}

    def step_sign_in():
        a = state["a"] = Client(stack, "a", "zhangsan")
        a.sign_in("demo123")
        a.find("frame", "Lumora", timeout=40)
        a.wait_label("user", "张三")

    def step_open_module():
        a = state["a"]
        a.press("应用", role="page tab")
        a.open_row("待办")
        state["window"] = a.find(None, "Lumora OA", timeout=40)
        wait(lambda: page_processes(a.process.pid), "a page process for the bridged window")
        state["killed"] = page_processes(a.process.pid)
        shot("module-open", a)

    def step_page_process_killed():
        a = state["a"]
        for pid in state["killed"]:
            os.kill(pid, signal.SIGKILL)
        # The window says what happened and asks; the question is modal to it alone.
        question = a.find("alert", "Render process killed", timeout=30)
        a11y.find("label", timeout=5, root=question,
                  pred=lambda n: "Do you want to reload the page ?" in (a11y.text_of(n) or ""))
        state["question"] = question
        shot("reload-offered", a)
        # The main window stays usable meanwhile.
        a.press("会话", role="page tab")

    def step_reload():
        a = state["a"]
        a11y.press(qt_control(state["question"], "push button", "Yes"))
        wait(lambda: [p for p in page_processes(a.process.pid) if p not in state["killed"]],
             "a new page process")
        a.find(None, "Lumora OA", timeout=30)
        shot("reloaded", a)

    steps = [
        ("sign-in", step_sign_in),
        ("open-module", step_open_module),
        ("page-process-killed", step_page_process_killed),
        ("reload", step_reload),
    ]
    status = 1
    try:
        stack.start()
        status = runner.run(steps, on_failure=lambda: a11y.dump(
            state["a"].app, open(os.path.join(out, "tree.txt"), "w")) if "a" in state else None)
    finally:
        stack.stop(keep=out)
    return status


if __name__ == "__main__":
    sys.exit(main())
