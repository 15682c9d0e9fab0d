"""End to end, the local stack of scripts/run.sh with --second: two clients, the second's
sign-in window beside the first's, each main window titled with its user. The first client
quits; the stack stays up and the second signs in. When the second ends too, run.sh stops
the stack and ends.

Usage (through CTest): a11y-session -- /usr/bin/python3 e2e_devstack.py SOURCE_DIR BIN_DIR OUT_DIR
BIN_DIR holds the programs run.sh starts (LUMORA_BIN_DIR); nothing is built. The stack's state
and both clients' homes lie in a temporary folder (LUMORA_STACK_DIR).
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
sys.path.insert(0, HERE)

import pyatspi  # noqa: E402

import a11y  # noqa: E402
import xwindows  # noqa: E402
from e2e_signin import LABELS, wait  # noqa: E402
from stack import Stack, free_port, keep_homes  # noqa: E402
from steps import Steps  # noqa: E402


def children(parent, program):
    """Process ids of program whose parent is parent."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        if ppid == parent and name == program:
            found.append(int(entry))
    return found


def home_of(pid):
    with open("/proc/%d/environ" % pid, "rb") as f:
        for item in f.read().split(b"\0"):
            if item.startswith(b"HOME="):
                return item[5:].decode()
    return ""


class Window:
    """One client of the stack, found by its process."""

    def __init__(self, pid):
        self.pid = pid
        self.app = a11y.wait_for_app(pid=pid, timeout=60)

    def find(self, role, name=None, description=None, timeout=30):
        return a11y.find(role, name, timeout=timeout, root=self.app, description=description)

    def type_into(self, name, text, role="text"):
        xwindows.raise_windows(self.pid)
        field = self.find(role, name)
        extents = field.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(extents.x + extents.width // 2,
                                            extents.y + extents.height // 2, "b1c")
        time.sleep(0.2)
        a11y.set_text(field, text)

    def sign_in(self, account):
        self.find("frame", "Lumora 登录", timeout=60)
        self.type_into("账号", account)
        self.type_into(None, "demo123", role="password text")
        xwindows.raise_windows(self.pid)
        a11y.press(self.find("push button", "登录"))

    def wait_signed_in(self, name):
        frame = self.find("frame", "Lumora - " + name, timeout=60)
        role, place = LABELS["user"]
        label = a11y.find(role, None, timeout=30, root=self.app, pred=place)
        wait(lambda: a11y.text_of(label) == name, "the main window shows " + name, timeout=30)
        self.find(None, "在线", timeout=40)
        return frame


def main():
    source, bin_dir, out = sys.argv[1:4]
    runner = Steps(out)
    shot = runner.shot
    work = tempfile.mkdtemp(prefix="lumora-e2e-devstack-")
    env = dict(os.environ, LUMORA_STACK_DIR=os.path.join(work, "stack"),
               LUMORA_BIN_DIR=bin_dir, LUMORA_OA_PORT=str(free_port()),
               LUMORA_XMPP_PORT=str(free_port()))
    env.pop("LUMORA_XMPP_DOMAIN", None)
    # An unlocked keyring, as a desktop session has one: run.sh stores the demo passwords.
    keyring = Stack(source, bin_dir)
    keyring.start_keyring()
    run = subprocess.Popen(["bash", os.path.join(source, "scripts/run.sh"), "--no-build",
                            "--second"], env=env, stdout=open(os.path.join(work, "run.txt"), "w"),
                           stderr=subprocess.STDOUT, start_new_session=True)
    state = {}

    def step_two_clients():
        wait(lambda: len(children(run.pid, "lumora_kvt")) == 2, "two clients started",
             timeout=60)
        for pid in children(run.pid, "lumora_kvt"):
            home = home_of(pid)
            if not home.startswith(env["LUMORA_STACK_DIR"]):
                raise AssertionError("a client's home %s is outside the stack's folder" % home)
            state["first" if home.endswith("/zhangsan") else "second"] = Window(pid)
        first, second = state["first"], state["second"]
        frames = [w.find("frame", "Lumora 登录", timeout=60) for w in (first, second)]
        boxes = [f.queryComponent().getExtents(pyatspi.DESKTOP_COORDS) for f in frames]
        wait(lambda: a11y.text_of(second.find("text", "账号")) == "lisi",
             "the second sign-in window is filled for lisi")
        shot("two-sign-in-windows")
        if boxes[1].x < boxes[0].x + boxes[0].width:
            raise AssertionError("the second sign-in window (x %d) overlaps the first (x %d, "
                                 "width %d)" % (boxes[1].x, boxes[0].x, boxes[0].width))

    def step_first_signs_in_and_quits():
        first = state["first"]
        first.sign_in("zhangsan")
        first.wait_signed_in("张三")
        shot("first-signed-in")
        os.kill(first.pid, signal.SIGTERM)
        wait(lambda: first.pid not in children(run.pid, "lumora_kvt"), "the first client ended")

    def step_second_signs_in():
        second = state["second"]
        if run.poll() is not None:
            raise AssertionError("run.sh ended with the first client (status %d)" % run.poll())
        second.sign_in("lisi")
        second.wait_signed_in("李四")
        shot("second-signed-in")

    def step_stack_ends_with_the_last():
        os.kill(state["second"].pid, signal.SIGTERM)
        try:
            run.wait(60)
        except subprocess.TimeoutExpired:
            raise AssertionError("run.sh still runs after its last client ended")

    steps = [
        ("two-clients", step_two_clients),
        ("first-signs-in-and-quits", step_first_signs_in_and_quits),
        ("second-signs-in", step_second_signs_in),
        ("stack-ends-with-the-last", step_stack_ends_with_the_last),
    ]
    try:
        status = runner.run(steps)
    finally:
        for window in state.values():
            try:
                os.kill(window.pid, signal.SIGTERM)
            except OSError:
                pass
        if run.poll() is None:
            run.terminate()
            try:
                run.wait(30)
            except subprocess.TimeoutExpired:
                os.killpg(run.pid, signal.SIGKILL)
                run.wait()
        shutil.copyfile(os.path.join(work, "run.txt"), os.path.join(out, "run.txt"))
        keep_homes(os.path.join(work, "stack", "homes"), os.path.join(out, "homes"))
        shutil.rmtree(work, ignore_errors=True)
        keyring.stop()
    return status


if __name__ == "__main__":
    sys.exit(main())
