"""End to end, as people use a group in Lumora: three clients against a local stack, driven
through the accessibility tree. The owner makes a group with two colleagues: every member list
holds the owner, an invitee reads that they were invited, removing a member is asked first.
One member leaves, after saying yes
to the question: the group stops reaching that client (no row in 会话, no unread count, nothing
received), the others count one member fewer, and a restart of that client does not bring the
group back; a restart of a member who stayed lists the group in 会话 again. The owner
dismisses the group, after the question, and the last member is told. A group whose room
refuses the client (members-only, the user not a member) is said so in its chat, a message
to it fails at once, and once the owner adds the user the group is entered and the message
goes out when sent again.

Usage (through CTest): a11y-session -- /usr/bin/python3 e2e_groups.py SOURCE_DIR BIN_DIR OUT_DIR
Screenshots of every step and the clients' homes with their logs are kept in OUT_DIR.
Exit status: 0 passed, 1 failed.
"""
import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
sys.path.insert(0, HERE)

import pyatspi  # noqa: E402

import a11y  # noqa: E402
from e2e_signin import Client, named, wait  # noqa: E402
from stack import Stack  # noqa: E402
from steps import Steps  # noqa: E402

GROUP = "项目组"
# A members-only group the second client is told of without being a member.
CLOSED = "封闭组"


def descendants(node):
    out, queue = [], [node]
    while queue:
        current = queue.pop()
        children = a11y._children(current)
        out.extend(children)
        queue.extend(children)
    return out


def showing(node):
    return a11y._try(lambda: node.getState().contains(pyatspi.STATE_SHOWING), False)


def shown_rows(client, name):
    """The list items named name (a chat row by its message) that are on screen (the tabs' hidden
    pages hold more)."""
    return [n for n in descendants(client.app)
            if a11y._role(n) == "list item" and named(n, name) and showing(n)]


def members_label(client, group_row):
    for n in descendants(group_row):
        name = a11y._name(n)
        if a11y._role(n) == "label" and name.endswith("位成员"):
            return name
    return None


def logged(client, text):
    """Whether the client's diagnostic log holds text (in either of the encodings it uses)."""
    folder = os.path.join(client.home, "Documents/lumora_kvt/log")
    data = b""
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as src:
            data += src.read()
    return text.encode("utf-8") in data or text.encode("gb18030") in data


def main():
    source, bin_dir, out = sys.argv[1:4]
    runner = Steps(out)
    shot = runner.shot
    stack = Stack(source, bin_dir)
    clients = {}

    def sign_in(name, account, display):
        client = clients[name] = Client(stack, name, account)
        client.sign_in("demo123")
        client.find("frame", "Lumora", timeout=40)
        client.wait_label("user", display)
        client.wait_label("connection", "在线", timeout=40)
        return client

    def restart(name, display, while_stopped=None):
        old = clients[name]
        stack.clients.remove(old.process)
        old.process.terminate()
        old.process.wait(20)
        if while_stopped:
            while_stopped(old)
        client = Client.__new__(Client)
        client.name, client.account, client.home = old.name, old.account, old.home
        client.process = stack.start_client(old.home)
        client.app = a11y.wait_for_app(pid=client.process.pid, timeout=60)
        clients[name] = client
        client.sign_in("demo123")
        client.find("frame", "Lumora", timeout=40)
        client.wait_label("user", display)
        client.wait_label("connection", "在线", timeout=40)
        return client

    def open_group(client, group=GROUP):
        client.press("群组", role="page tab")
        client.front()
        row = client.find("list item", group, timeout=30, pred=showing)
        a11y.press(row)
        client.wait_label("chat", group)
        return row

    def groups_file(client, node):
        return os.path.join(client.home, "Documents/lumora_kvt/groups_%s.json" % node)

    def stored_groups(client, node):
        try:
            with open(groups_file(client, node), encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return []

    def members_of(client):
        client.press("群成员")
        client.front()
        names = []
        dialog_end = time.monotonic() + 10
        while not names and time.monotonic() < dialog_end:
            names = [a11y._name(n) for n in descendants(client.app)
                     if a11y._role(n) == "list item" and showing(n) and
                     a11y._name(n).split("（")[0] in ("张三", "李四", "王五")]
            time.sleep(0.2)
        client.press("关闭")
        return sorted(names)

    def step_sign_in():
        sign_in("a", "zhangsan", "张三")
        sign_in("b", "lisi", "李四")
        sign_in("c", "wangwu", "王五")

    def step_group_made():
        a, b, c = clients["a"], clients["b"], clients["c"]
        a.press("群组", role="page tab")
        a.press("创建群组")
        a.type_into("群组名称", GROUP)
        a.front()
        a11y.press(a.find("check box", "李四"))
        a11y.press(a.find("check box", "王五"))
        a.press("创建")
        group = a.find("list item", GROUP, timeout=30, pred=showing)
        wait(lambda: members_label(a, group) == "3 位成员", "the owner counts three members")
        open_group(a)
        a.type_into("消息输入", "欢迎大家")
        a.press("发送")
        # The invitees learn of the group from what is said in it.
        for client in (b, c):
            client.press("会话", role="page tab")
            client.front()
            a11y.press(client.find("list item", GROUP, timeout=30, pred=showing))
            client.wait_label("chat", GROUP)
            client.find("list item", "欢迎大家", timeout=30, pred=showing)
        shot("group-made", a)

    def step_invitee_reads_you():
        b, c = clients["b"], clients["c"]
        b.front()
        b.find("list item", "张三邀请你、王五加入了本群", timeout=20, pred=showing)
        shot("invitee-reads-you", b)
        c.front()
        c.find("list item", "张三邀请你、李四加入了本群", timeout=20, pred=showing)

    def step_owner_among_members():
        a, c = clients["a"], clients["c"]
        open_group(a)
        names = members_of(a)
        assert names == sorted(["张三（群主）", "李四", "王五"]), names
        # A member's list too: the owner, the other member and the user.
        open_group(c)
        wait(lambda: members_label(c, c.find("list item", GROUP, pred=showing)) == "3 位成员",
             "the member counts three members", timeout=20)
        names = members_of(c)
        assert names == sorted(["张三（群主）", "李四", "王五"]), names
        shot("members-with-owner", c)

    def step_remove_asks_first():
        a = clients["a"]
        open_group(a)
        a.press("移除成员")
        a.front()
        # The user is not offered for removal; the colleagues are.
        a.find("check box", "王五", timeout=10, pred=showing)
        assert not [n for n in descendants(a.app) if a11y._role(n) == "check box" and
                    a11y._name(n) == "张三" and showing(n)], "the owner offered for removal"
        a11y.press(a.find("check box", "李四", pred=showing))
        a11y.press(a.find("push button", "移除", pred=showing))
        a.find("label", "确定将李四移出本群吗？", timeout=10, pred=showing)
        shot("remove-asked", a)
        a.press("取消")
        time.sleep(1)
        a.press("群组", role="page tab")
        group = a.find("list item", GROUP, pred=showing)
        assert members_label(a, group) == "3 位成员", "a member removed without the user saying yes"

    def step_leave_asks_first():
        b = clients["b"]
        open_group(b)
        b.press("退出群组")
        b.front()
        b.find("label", None, timeout=10, pred=lambda n: showing(n) and
               a11y._name(n).startswith("确定退出群组“%s”" % GROUP))
        shot("leave-asked", b)
        b.press("取消")
        time.sleep(0.5)
        assert shown_rows(b, GROUP), "the group went without the user saying yes"
        b.press("退出群组")
        b.front()
        a11y.press(b.find("push button", "退出", timeout=10, pred=showing))
        b.press("群组", role="page tab")
        wait(lambda: not shown_rows(b, GROUP), "the group gone from 群组")
        b.press("会话", role="page tab")
        wait(lambda: not shown_rows(b, GROUP), "the group gone from 会话")
        shot("left", b)

    def step_others_count_one_fewer():
        a, c = clients["a"], clients["c"]
        for client in (a, c):
            client.press("群组", role="page tab")
            client.front()
            group = client.find("list item", GROUP, timeout=20, pred=showing)
            wait(lambda: members_label(client, group) == "2 位成员",
                 "%s counts one member fewer" % client.name, timeout=20)
        open_group(a)
        names = members_of(a)
        assert names == sorted(["张三（群主）", "王五"]), names
        shot("one-fewer", a)

    def assert_not_reached(b, text):
        wait(lambda: shown_rows(clients["c"], text), "the message reaches the member who stayed",
             timeout=30)
        # Had it reached the client that left, it would be there by now.
        time.sleep(2)
        b.press("会话", role="page tab")
        assert not shown_rows(b, GROUP), "the group is back in 会话"
        assert not [n for n in descendants(b.app) if a11y._role(n) == "list item" and
                    a11y._try(lambda: n.description, "").startswith("未读")], "an unread count"
        assert not logged(b, text), "the room's message reached the client that left"

    def step_left_group_stays_quiet():
        a, b, c = clients["a"], clients["b"], clients["c"]
        open_group(c)
        open_group(a)
        a.type_into("消息输入", "离开之后的消息")
        a.press("发送")
        assert_not_reached(b, "离开之后的消息")
        shot("quiet-after-leaving", b)

    def step_restart_keeps_it_left():
        a = clients["a"]
        b = restart("b", "李四")
        a.front()
        a.type_into("消息输入", "重启之后的消息")
        a.press("发送")
        assert_not_reached(b, "重启之后的消息")
        b.press("群组", role="page tab")
        assert not shown_rows(b, GROUP), "the group is back in 群组"
        shot("left-after-restart", b)

    def step_member_restart_lists_group():
        c = restart("c", "王五")
        c.press("会话", role="page tab")
        c.front()
        c.find("list item", GROUP, timeout=30, pred=showing)
        shot("listed-after-restart", c)

    def step_dismiss_asks_and_tells():
        a, c = clients["a"], clients["c"]
        open_group(a)
        a.press("解散群组")
        a.front()
        a.find("label", None, timeout=10, pred=lambda n: showing(n) and
               a11y._name(n).startswith("确定解散群组“%s”" % GROUP))
        shot("dismiss-asked", a)
        a11y.press(a.find("push button", "解散", timeout=10, pred=showing))
        a.press("群组", role="page tab")
        wait(lambda: not shown_rows(a, GROUP), "the group gone from the owner's 群组")
        c.press("会话", role="page tab")
        c.front()
        a11y.press(c.find("list item", GROUP, timeout=30, pred=showing))
        c.find("list item", "该群已被解散，不会再收到该群的消息", timeout=30, pred=showing)
        c.press("群组", role="page tab")
        wait(lambda: not shown_rows(c, GROUP), "the group gone from the member's 群组")
        shot("dismissed", c)

    def step_refused_group_said():
        a = clients["a"]
        a.press("群组", role="page tab")
        a.press("创建群组")
        a.type_into("群组名称", CLOSED)
        a.front()
        a11y.press(a.find("check box", "王五"))
        a.press("创建")
        group = a.find("list item", CLOSED, timeout=30, pred=showing)
        wait(lambda: members_label(a, group) == "2 位成员", "the closed group made")
        wait(lambda: [g for g in stored_groups(a, "1001pq1") if g["name"] == CLOSED],
             "the closed group stored by its owner")
        room = [g for g in stored_groups(a, "1001pq1") if g["name"] == CLOSED][0]["jid"]

        def told_of_group(old):
            groups = stored_groups(old, "1001pq2")
            groups.append({"jid": room, "name": CLOSED, "owned": False, "memberIds": [],
                           "memberNames": []})
            with open(groups_file(old, "1001pq2"), "w", encoding="utf-8") as f:
                json.dump(groups, f, ensure_ascii=False)

        b = restart("b", "李四", while_stopped=told_of_group)
        open_group(b, CLOSED)
        b.find("list item", None, timeout=30, pred=lambda n: showing(n) and a11y._name(n) ==
               "无法进入该群：你不是该群的成员。稍后会自动重试，在此之前消息无法发出。")
        b.type_into("消息输入", "现在能发吗")
        b.press("发送")
        # At once, not after the two minutes a message may wait for its room.
        wait(lambda: a11y._try(lambda: b.find("list item", "现在能发吗", timeout=2,
                                              pred=showing).description) == "发送失败",
             "the message marked failed with the refusal", timeout=10)
        shot("refused-said", b)

    def step_refused_group_entered_when_invited():
        a, b = clients["a"], clients["b"]
        open_group(a, CLOSED)
        a.press("添加成员")
        a.front()
        a11y.press(a.find("check box", "李四", timeout=10, pred=showing))
        a11y.press(a.find("push button", "添加", pred=showing))
        b.front()
        b.find("list item", "已进入该群，可以发送消息了", timeout=40, pred=showing)
        b.press("重新发送")
        a.front()
        a.find("list item", "现在能发吗", timeout=30, pred=showing)
        shot("entered-when-invited", b)

    steps = [
        ("sign-in", step_sign_in),
        ("group-made", step_group_made),
        ("invitee-reads-you", step_invitee_reads_you),
        ("owner-among-members", step_owner_among_members),
        ("remove-asks-first", step_remove_asks_first),
        ("leave-asks-first", step_leave_asks_first),
        ("others-count-one-fewer", step_others_count_one_fewer),
        ("left-group-stays-quiet", step_left_group_stays_quiet),
        ("restart-keeps-it-left", step_restart_keeps_it_left),
        ("member-restart-lists-group", step_member_restart_lists_group),
        ("dismiss-asks-and-tells", step_dismiss_asks_and_tells),
        ("refused-group-said", step_refused_group_said),
        ("refused-group-entered-when-invited", step_refused_group_entered_when_invited),
    ]

    def dump_trees():
        for client in clients.values():
            a11y.dump(client.app, file=sys.stdout, max_depth=14)

    status = 1
    try:
        stack.start()
        status = runner.run(steps, after=lambda name: shot(name), on_failure=dump_trees)
    finally:
        stack.stop(keep=out)
    if status == 0:
        print("PASS: every step")
    return status


if __name__ == "__main__":
    sys.exit(main())
