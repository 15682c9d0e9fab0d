"""End to end, as a person looks something up: 张三 writes to lisi about the meeting room,
then chats on for a long while. lisi quits and starts again, types 会议室 into the search
box and finds the message among every conversation; pressing the result opens the chat at
that message, far above the newest ones. In the chat, Ctrl+F searches that chat alone, a
two-character word too (shorter than the index's trigrams). None of these messages is on
the OA server: they come from the local store. What lisi read in a group leaves the search
when lisi leaves the group. A file 张三 sent is found by its name among files only, and once
it is downloaded its result offers its folder, as the transfer centre does. Clearing the
local store in the settings leaves nothing to
find.

Usage (through CTest): a11y-session -- /usr/bin/python3 e2e_search.py SOURCE_DIR BIN_DIR OUT_DIR
Screenshots of every step and the client's home with its log are kept in OUT_DIR.
Exit status: 0 passed, 1 failed, 77 when the scene is not in the build.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
sys.path.insert(0, HERE)

import pyatspi  # noqa: E402

import a11y  # noqa: E402
from e2e_history import REPORT, Peer, body  # noqa: E402
from e2e_media import choose_file, descendants, showing  # noqa: E402
from e2e_signin import Client, named, wait  # noqa: E402
from stack import Stack  # noqa: E402
from steps import Steps  # noqa: E402

LISI = "1001pq2@%s"
TARGET = "下周三在三楼会议室评审Q3报告"
LATER = 150
GROUP = "预算小组"
SECRET = "群里讨论的机密预算方案"


def main():
    source, bin_dir, out = sys.argv[1:4]
    runner = Steps(out)
    shot = runner.shot
    stack = Stack(source, bin_dir)
    clients = {}
    peers = []

    def messages(client):
        return client.find("list", "消息列表", pred=showing)

    def shown_in_chat(client, text, timeout=30):
        return a11y.find("list item", None, root=messages(client), timeout=timeout,
                         pred=lambda n: showing(n) and named(n, text))

    def step_sign_in():
        b = clients["b"] = Client(stack, "b", "lisi")
        b.sign_in("demo123")
        b.wait_label("connection", "在线", timeout=40)

    def step_receive():
        b = clients["b"]
        zhang = Peer(stack, "1001pq1", stack.secrets["1001pq1"])
        peers.append(zhang)
        to = LISI % stack.domain
        zhang.send(to, body("text", "早上好", "张三", "s-first"))
        zhang.send(to, body("text", TARGET, "张三", "s-target"))
        for i in range(LATER):
            zhang.send(to, body("text", "闲聊第%d条" % i, "张三", "s-later-%d" % i))
        b.press("会话", role="page tab")
        b.open_row("张三")
        shown_in_chat(b, "闲聊第%d条" % (LATER - 1), timeout=60)
        shot("received", b)

    def step_restart():
        b = clients["b"]
        b.press("菜单")
        b.front()
        a11y.press(b.find("menu item", "退出"))
        b.process.wait(30)
        stack.clients.remove(b.process)
        b = clients["b"] = Client(stack, "b", "lisi")
        b.sign_in("demo123")
        b.wait_label("connection", "在线", timeout=40)

    def step_search_everywhere():
        b = clients["b"]
        b.press("会话", role="page tab")
        b.type_into("搜索", "会议室")
        result = b.find("list item", "张三：" + TARGET, timeout=30, pred=showing)
        # The conversation heads its results.
        a11y.find(None, "张三", root=b.find("list", "搜索结果"), timeout=10)
        shot("found", b)
        a11y.press(result)
        # The chat opens at the message, with the messages around it loaded.
        shown_in_chat(b, TARGET)
        shown_in_chat(b, "早上好")
        newest = [n for n in descendants(messages(b)) if a11y._role(n) == "list item" and
                  named(n, "闲聊第%d条" % (LATER - 1)) and showing(n)]
        assert not newest, "the chat shows its newest message, not the one found"
        shot("opened-at-message", b)

    def step_search_in_chat():
        b = clients["b"]
        b.front()
        a11y.focus(messages(b))
        pyatspi.Registry.generateKeyboardEvent(a11y.CONTROL_L, None, pyatspi.KEY_PRESS)
        pyatspi.Registry.generateKeyboardEvent(ord("f"), None, pyatspi.KEY_SYM)
        pyatspi.Registry.generateKeyboardEvent(a11y.CONTROL_L, None, pyatspi.KEY_RELEASE)
        field = b.find("text", "搜索聊天记录", timeout=10, pred=showing)
        wait(lambda: field.getState().contains(pyatspi.STATE_FOCUSED), "the search field has the keyboard")
        a11y.set_text(field, "报告")
        result = b.find("list item", "张三：" + TARGET, timeout=30, pred=showing)
        a11y.set_text(field, "闲聊第12条")
        result = b.find("list item", "张三：闲聊第12条", timeout=30, pred=showing)
        shot("found-in-chat", b)
        a11y.press(result)
        shown_in_chat(b, "闲聊第12条")
        shot("opened-in-chat", b)

    def search_page_field(client):
        return client.find("text", "搜索聊天记录", timeout=10, pred=showing)

    def search_all(client, text):
        """The side-bar search of 会话 for text; the search page then lists what it finds."""
        client.press("会话", role="page tab")
        client.type_into("搜索", text)
        return client.find("list", "搜索结果", timeout=10, pred=showing)

    def nothing_found(client):
        client.find("label", "没有找到相关的消息", timeout=30, pred=showing)

    def step_group_left_leaves_search():
        b = clients["b"]
        a = clients["a"] = Client(stack, "a", "zhangsan")
        a.sign_in("demo123")
        a.wait_label("connection", "在线", timeout=40)
        a.press("群组", role="page tab")
        a.press("创建群组")
        a.type_into("群组名称", GROUP)
        a.front()
        a11y.press(a.find("check box", "李四"))
        a.press("创建")
        a.find("list item", GROUP, timeout=30, pred=showing)
        a.type_into("消息输入", SECRET)
        a.press("发送")
        b.press("会话", role="page tab")
        b.type_into("搜索", "")
        b.front()
        a11y.press(b.find("list item", GROUP, timeout=30, pred=showing))
        shown_in_chat(b, SECRET)
        search_all(b, "机密预算")
        b.find("list item", "张三：" + SECRET, timeout=30, pred=showing)
        shot("group-found", b)
        b.press("群组", role="page tab")
        b.front()
        a11y.press(b.find("list item", GROUP, timeout=30, pred=showing))
        b.press("退出群组")
        b.front()
        a11y.press(b.find("push button", "退出", timeout=10, pred=showing))
        wait(lambda: not [n for n in descendants(b.app) if a11y._role(n) == "list item" and
                          a11y._name(n) == GROUP and showing(n)], "the group gone")
        search_all(b, "机密")
        nothing_found(b)
        shot("group-left-not-found", b)

    def step_file_found_by_name():
        a, b = clients["a"], clients["b"]
        with open(os.path.join(a.home, "Documents", "年度预算表.pdf"), "wb") as f:
            f.write(REPORT)
        a.press("联系人", role="page tab")
        a.open_row("李四")
        choose_file(a, "年度预算表.pdf")
        a.find("list item", None, timeout=60,
               pred=lambda n: named(n, "年度预算表.pdf") and n.description in ("已发送", "已送达"))
        a.type_into("消息输入", "预算表晚点发你")
        a.press("发送")
        b.press("会话", role="page tab")
        b.type_into("搜索", "")
        chat = b.find("list item", "张三", timeout=30, pred=showing)
        wait(lambda: [n for n in descendants(chat) if a11y._role(n) == "label" and
                      a11y._name(n) == "预算表晚点发你"], "the text shown before it is searched")
        results = search_all(b, "预算表")
        a11y.find("list item", "张三：预算表晚点发你", root=results, timeout=30, pred=showing)
        result = a11y.find("list item", "张三：年度预算表.pdf", root=results, timeout=30,
                           pred=showing)
        b.front()
        a11y.press(b.find("check box", "只看文件", pred=showing))
        wait(lambda: not [n for n in descendants(results) if a11y._role(n) == "list item" and
                          a11y._name(n) == "张三：预算表晚点发你" and showing(n)],
             "only files listed")
        result = a11y.find("list item", "张三：年度预算表.pdf", root=results, timeout=30,
                           pred=showing)
        shot("file-found", b)
        a11y.press(result)
        row = shown_in_chat(b, "年度预算表.pdf")
        a11y.press(a11y.find("push button", "下载", root=row, timeout=30, pred=showing))
        a11y.find("push button", "打开文件夹", root=row, timeout=60, pred=showing)
        # Found again: the file is on this computer, its result shows where.
        results = search_all(b, "年度预算")
        result = a11y.find("list item", "张三：年度预算表.pdf", root=results, timeout=30,
                           pred=showing)
        a11y.find("push button", "打开文件夹", root=result, timeout=30, pred=showing)
        a11y.find("push button", "打开文件", root=result, timeout=10, pred=showing)
        shot("file-found-downloaded", b)
        b.front()
        a11y.press(b.find("check box", "只看文件", pred=showing))

    def step_cleared_store_finds_nothing():
        b = clients["b"]
        search_all(b, "会议室")
        b.find("list item", "张三：" + TARGET, timeout=30, pred=showing)
        b.press("设置", role="page tab")
        b.front()
        b.press("清除本机消息记录")
        search_all(b, "闲聊")
        nothing_found(b)
        shot("cleared-not-found", b)

    steps = [
        ("sign-in", step_sign_in),
        ("receive", step_receive),
        ("restart", step_restart),
        ("search-everywhere", step_search_everywhere),
        ("search-in-chat", step_search_in_chat),
        ("group-left-leaves-search", step_group_left_leaves_search),
        ("file-found-by-name", step_file_found_by_name),
        ("cleared-store-finds-nothing", step_cleared_store_finds_nothing),
    ]
    status = 1
    try:
        stack.start()
        status = runner.run(steps, after=lambda name: shot(name, clients.get("b")))
    finally:
        for peer in peers:
            peer.close()
        stack.stop(keep=out)
    return status


if __name__ == "__main__":
    sys.exit(main())
