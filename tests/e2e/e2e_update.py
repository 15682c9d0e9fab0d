"""End to end, the update road as a person takes it: the OA server offers a newer package,
the signed-in client shows the offer, "立即更新" hands over to the updater lumoraup, which
downloads the package from the OA server, checks it and installs it, and the client comes
back. The installing step is a recorder (the updater's seam for it), so nothing is
installed; the download and the package checks are the real ones.

Usage (through CTest): a11y-session -- /usr/bin/python3 e2e_update.py SOURCE_DIR BIN_DIR OUT_DIR
Screenshots of every step and the client's logs are kept in OUT_DIR.
Exit status: 0 passed, 1 failed, 77 when the scene or the updater is not in the build.
"""
import hashlib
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
from e2e_signin import Client, wait  # noqa: E402
from stack import Stack  # noqa: E402
from steps import Steps  # noqa: E402

OFFERED = "2099.1.1"

RECORDER = """#!/bin/sh
# Stands in for pkexec apt-get install: keeps what it was given to install.
cp "$1" "%(record)s.part" && mv "%(record)s.part" "%(record)s"
"""


def test_package(source, bin_dir, folder):
    """A newer client package as devserver/README.md makes one: this build's programs laid out
    as the real package does, for this machine."""
    return subprocess.run(["bash", os.path.join(source, "devserver/make-test-package.sh"),
                           OFFERED, folder, os.path.dirname(bin_dir)],
                          check=True, capture_output=True, text=True).stdout.strip()


def programs_of(home, program):
    """Process ids of program running with home as its HOME."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                argv0 = f.read().split(b"\0")[0].decode(errors="replace")
            with open("/proc/%s/environ" % entry, "rb") as f:
                environ = f.read().split(b"\0")
        except OSError:
            continue
        if os.path.basename(argv0) == program and ("HOME=" + home).encode() in environ:
            pids.append(int(entry))
    return pids


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def main():
    source, bin_dir, out = sys.argv[1:4]
    if not os.path.isfile(os.path.join(bin_dir, "lumoraup")):
        print("SKIP: no updater in %s" % bin_dir)
        return 77
    runner = Steps(out)
    shot = runner.shot
    work = tempfile.mkdtemp(prefix="lumora-e2e-update-")
    package = test_package(source, bin_dir, work)
    record = os.path.join(work, "installed.deb")
    recorder = os.path.join(work, "install-recorder")
    with open(recorder, "w") as f:
        f.write(RECORDER % {"record": record})
    os.chmod(recorder, 0o755)
    # The client hands its environment down to the updater it starts.
    os.environ["LUMORA_UPDATE_INSTALL_COMMAND"] = recorder

    stack = Stack(source, bin_dir, oa_arguments=["--offer-package", package])
    state = {}

    def step_sign_in():
        a = state["a"] = Client(stack, "a", "zhangsan")
        a.sign_in("demo123")
        a.find("frame", "Lumora", timeout=40)
        a.wait_label("user", "张三")

    def step_offer_shown():
        a = state["a"]
        a.find("label", None, timeout=40, pred=lambda n: OFFERED in a11y._name(n))
        shot("offer", a)

    def step_not_now_then_check_by_hand():
        # "以后再说" closes the offer for now; "检查更新" asks again and shows it once more.
        a = state["a"]

        def offer_open():
            try:
                a11y.find("push button", "立即更新", root=a.app, timeout=0.5,
                          pred=lambda n: n.getState().contains(pyatspi.STATE_SHOWING))
                return True
            except a11y.NotFound:
                return False

        a.press("以后再说")
        wait(lambda: not offer_open(), "the offer closed")
        shot("not-now", a)
        a.press("设置", role="page tab")
        a.press("检查更新")
        wait(offer_open, "the offer shown again after 检查更新", timeout=40)
        a.find("label", None, timeout=40, pred=lambda n: OFFERED in a11y._name(n))
        shot("offered-again", a)

    def step_update_hands_over():
        a = state["a"]
        button = a.find("push button", "立即更新")
        try:
            a11y.press(button)
        except Exception:
            # The client may quit before it answers the press.
            pass
        a.process.wait(30)
        if a.process.returncode != 0:
            raise AssertionError("the client ended with %d" % a.process.returncode)

    def step_updater_installs():
        wait(lambda: os.path.exists(record), "the package handed to the installing step",
             timeout=60)
        if sha256(record) != sha256(package):
            raise AssertionError("the installing step got other bytes than the server served")

    def step_client_back():
        home = state["a"].home
        app = a11y.wait_for_app("Lumora 登录", timeout=60)
        state["back"] = app
        wait(lambda: programs_of(home, "lumora_kvt"), "the client started again")
        wait(lambda: not programs_of(home, "lumoraup"), "the updater ended", timeout=30)
        shot("client-back")

    steps = [
        ("sign-in", step_sign_in),
        ("offer-shown", step_offer_shown),
        ("not-now-then-check-by-hand", step_not_now_then_check_by_hand),
        ("update-hands-over", step_update_hands_over),
        ("updater-installs", step_updater_installs),
        ("client-back", step_client_back),
    ]
    status = 1
    try:
        stack.start()
        status = runner.run(steps)
    finally:
        home = state["a"].home if "a" in state else None
        if home:
            # The client the updater started is not one of the stack's own.
            for program in ("lumoraup", "lumora_kvt"):
                for pid in programs_of(home, program):
                    try:
                        os.kill(pid, signal.SIGTERM)
                    except OSError:
                        pass
            time.sleep(0.5)
        stack.stop(keep=out)
        shutil.rmtree(work, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
