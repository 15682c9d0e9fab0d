"""End to end, as a person meets a busy colleague: lisi has a few messages from 张三, looks at
another chat and comes back, and 张三 sends 500 messages in a burst. Every message shows, and
once the last one is shown the client comes to rest: a short while later it uses next to no
CPU (a list animating after its rows would keep it drawing without end).

Usage (through CTest): a11y-session -- /usr/bin/python3 e2e_burst.py SOURCE_DIR BIN_DIR OUT_DIR
Screenshots of every step and the client's home with its log are kept in OUT_DIR.
Exit status: 0 passed, 1 failed, 77 when the scene is not in the build.
"""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
sys.path.insert(0, HERE)

from e2e_history import Peer, body  # noqa: E402
from e2e_media import showing  # noqa: E402
from e2e_signin import Client  # noqa: E402
from stack import Stack  # noqa: E402
from steps import Steps  # noqa: E402

BURST = 500
LISI = "1001pq2@%s"
# At rest the client wakes for little more than its keep-alive: far below a tenth of a core.
REST_SHARE = 0.1


def cpu_seconds(pid):
    """User and system CPU time of the process and all its threads so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    source, bin_dir, out = sys.argv[1:4]
    runner = Steps(out)
    shot = runner.shot
    stack = Stack(source, bin_dir)
    clients = {}
    peers = []

    def step_sign_in():
        b = clients["b"] = Client(stack, "b", "lisi")
        b.sign_in("demo123")
        b.wait_label("connection", "在线", timeout=40)

    def step_open_leave_open():
        b = clients["b"]
        zhang = Peer(stack, "1001pq1", stack.secrets["1001pq1"])
        peers.append(zhang)
        b.press("联系人", role="page tab")
        b.open_row("张三")
        b.wait_label("chat", "张三")
        # A chat with something in it already.
        for i in range(30):
            zhang.send(LISI % stack.domain, body("text", "早些的第%d条" % i, "张三", "early-%d" % i))
        b.find("list item", "早些的第29条", timeout=60, pred=showing)
        b.open_row("王五")
        b.wait_label("chat", "王五")
        b.open_row("张三")
        b.wait_label("chat", "张三")
        shot("reopened", b)

    def step_burst():
        b = clients["b"]
        zhang = peers[0]
        for i in range(BURST):
            zhang.send(LISI % stack.domain, body("text", "连发第%d条" % i, "张三", "burst-%d" % i))
        b.find("list item", "连发第%d条" % (BURST - 1), timeout=120, pred=showing)
        shot("burst-shown", b)

    def step_comes_to_rest():
        b = clients["b"]
        pid = b.process.pid
        # A second to finish what the burst left (the last frames, the receipts), then two
        # seconds in which nothing happens and the accessibility tree is not asked anything.
        time.sleep(1)
        before = cpu_seconds(pid)
        time.sleep(2)
        share = (cpu_seconds(pid) - before) / 2
        shot("at-rest", b)
        assert share < REST_SHARE, \
            "the client uses %.0f%% of a core with nothing happening" % (share * 100)

    steps = [
        ("sign-in", step_sign_in),
        ("open-leave-open", step_open_leave_open),
        ("burst", step_burst),
        ("comes-to-rest", step_comes_to_rest),
    ]
    status = 1
    try:
        stack.start()
        status = runner.run(steps)
    finally:
        for peer in peers:
            peer.close()
        stack.stop(keep=out)
    return status


if __name__ == "__main__":
    sys.exit(main())
