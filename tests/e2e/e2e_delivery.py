"""End to end, the delivery states of one-to-one messages as a person sees them across a
restart of the program: a message the colleague's client confirmed reads 已送达, and still
does after Lumora is quit and started again (the OA server's history has no states); a
message to a colleague whose account is gone is returned by the server, reads 发送失败 with
the reason and offers 重新发送, and still does after another restart.

Usage (through CTest): a11y-session -- /usr/bin/python3 e2e_delivery.py SOURCE_DIR BIN_DIR OUT_DIR
Screenshots of every step and the clients' homes with their logs are kept in OUT_DIR.
Exit status: 0 passed, 1 failed.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
sys.path.insert(0, HERE)

import a11y  # noqa: E402
from e2e_signin import Client, wait  # noqa: E402
from stack import Stack  # noqa: E402
from steps import Steps  # noqa: E402

LISI = "1001pq2"
REASON = "对方现在无法接收消息，消息没有送达"


def state_of(client, text):
    return a11y._try(lambda: client.find("list item", text, timeout=2).description)


def main():
    source, bin_dir, out = sys.argv[1:4]
    runner = Steps(out)
    shot = runner.shot
    stack = Stack(source, bin_dir)
    clients = {}

    def sign_in(name, account):
        client = clients[name] = Client(stack, name, account)
        client.sign_in("demo123")
        client.find("frame", "Lumora", timeout=40)
        client.wait_label("connection", "在线", timeout=40)
        return client

    def open_lisi(a):
        a.press("联系人", role="page tab")
        a.front()
        a.open_row("李四")
        a.wait_label("chat", "李四")

    def restart_a():
        """Quit from the menu, as a person does, and start the program again."""
        a = clients["a"]
        a.press("菜单")
        a.front()
        a11y.press(a.find("menu item", "退出"))
        a.process.wait(30)
        stack.clients.remove(a.process)
        sign_in("a", "zhangsan")

    def step_sign_in():
        sign_in("b", "lisi")
        sign_in("a", "zhangsan")

    def step_delivered():
        a = clients["a"]
        open_lisi(a)
        a.type_into("消息输入", "送到了吗")
        a.press("发送")
        wait(lambda: state_of(a, "送到了吗") == "已送达", "the receipt marks it delivered",
             timeout=30)

    def step_delivered_after_restart():
        restart_a()
        a = clients["a"]
        open_lisi(a)
        a.find("list item", "送到了吗", timeout=30)
        wait(lambda: state_of(a, "送到了吗") == "已送达", "still delivered after the restart")

    def step_peer_gone():
        a, b = clients["a"], clients["b"]
        # Lisi leaves for good: the client is quit and the account removed from the server.
        b.press("菜单")
        b.front()
        a11y.press(b.find("menu item", "退出"))
        b.process.wait(30)
        stack.prosodyctl("deluser", "%s@%s" % (LISI, stack.domain))
        a.front()
        a.type_into("消息输入", "还在吗")
        a.press("发送")
        wait(lambda: state_of(a, "还在吗") == "发送失败", "the returned message marked failed",
             timeout=30)
        a.find("label", REASON)
        a.find("push button", "重新发送")

    def step_failed_after_restart():
        restart_a()
        a = clients["a"]
        open_lisi(a)
        a.find("list item", "还在吗", timeout=30)
        wait(lambda: state_of(a, "还在吗") == "发送失败", "still failed after the restart")
        a.find("label", REASON)
        a.find("push button", "重新发送")
        wait(lambda: state_of(a, "送到了吗") == "已送达", "the delivered one still delivered")

    steps = [
        ("sign-in", step_sign_in),
        ("delivered", step_delivered),
        ("delivered-after-restart", step_delivered_after_restart),
        ("peer-gone", step_peer_gone),
        ("failed-after-restart", step_failed_after_restart),
    ]

    def dump_trees():
        for client in clients.values():
            a11y.dump(client.app, file=sys.stdout, max_depth=14)

    status = 1
    try:
        stack.start()
        status = runner.run(steps, after=lambda name: shot(name, clients.get("a")),
                            on_failure=dump_trees)
    finally:
        stack.stop(keep=out)
    if status == 0:
        print("PASS: every step")
    return status


if __name__ == "__main__":
    sys.exit(main())
