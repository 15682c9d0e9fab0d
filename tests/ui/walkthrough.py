import os, subprocess, sys, time
sys.path.insert(0, "/work/shared/tools/a11y")
import a11y

R = "/tmp/scenerun"
SHOTS = R + "/shots"
BIN = "/work/wt/scene/build/dev/tests-bin/scenelauncher"

def shot(name):
    size = os.environ.get("A11Y_SCREEN", "2732x900x24").rsplit("x", 1)[0]
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size", size,
                    "-i", os.environ["DISPLAY"], "-frames:v", "1", "%s/%s.png" % (SHOTS, name)])

def click(node):
    import pyatspi
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(e.x + e.width // 2, e.y + e.height // 2, "b1c")
    time.sleep(0.3)

def client(name, account, x):
    home = "%s/home-%s" % (R, name)
    subprocess.run(["rm", "-rf", home])
    os.makedirs(home + "/Documents/lumora_kvt")
    with open(home + "/Documents/lumora_kvt/setting.ini", "w") as f:
        f.write("[login]\ndnsip=http://127.0.0.1:18480\nmelko=1\n[IMLogin]\ncaFile=%s/state/xmpp/certs/ca.crt\n" % R)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_CACHE_HOME=home + "/.cache",
               XDG_DATA_HOME=home + "/.local/share", SCENE_X=str(x), QT_XCB_GL_INTEGRATION="none")
    log = open("%s/client-%s.log" % (R, name), "w")
    return subprocess.Popen([BIN, "http://127.0.0.1:18480", "127.0.0.1", "15622", account, "demo123"],
                            env=env, stdout=log, stderr=log, cwd="/work/wt/scene/build/dev/bin")

pa = client("a", "zhangsan", 0)
pb = client("b", "lisi", 1366)
try:
    appa = a11y.wait_for_app(pid=pa.pid, timeout=20)
    appb = a11y.wait_for_app(pid=pb.pid, timeout=20)
    shot("01-signin")
    a11y.press(a11y.find("push button", "登录", root=appa))
    a11y.press(a11y.find("push button", "登录", root=appb))
    a11y.find("label", description="当前用户", root=appa, timeout=20)
    a11y.find("label", description="当前用户", root=appb, timeout=20)
    state = a11y.find("label", description="连接状态", root=appa)
    a11y.wait_text(state, "在线", timeout=20)
    time.sleep(1)
    shot("02-signed-in")
    # a opens lisi from contacts and writes
    a11y.press(a11y.find("page tab", "联系人", root=appa))
    li = a11y.find("list item", "李四", root=appa, timeout=10)
    a11y.press(li)
    inp = a11y.find("text", "消息输入", root=appa, timeout=10)
    click(inp); a11y.focus(inp); a11y.type_text(inp, "hi 你好，李四 😀")
    a11y.press(a11y.find("push button", "发送", root=appa))
    a11y.find("list item", "hi 你好，李四 😀", root=appa, timeout=10)
    row = a11y.find("list item", "张三", root=appb, timeout=20)
    print("b sees conversation:", a11y._name(row), row.description)
    shot("03-b-unread")
    a11y.press(row)
    a11y.find("list item", "hi 你好，李四 😀", root=appb, timeout=10)
    inp_b = a11y.find("text", "消息输入", root=appb, timeout=10)
    click(inp_b); a11y.focus(inp_b); a11y.type_text(inp_b, "ok 收到，张三")
    a11y.press(a11y.find("push button", "发送", root=appb))
    a11y.find("list item", "ok 收到，张三", root=appa, timeout=20)
    time.sleep(1)
    shot("04-chat-both-ways")
    a11y.press(a11y.find("push button", "抖一抖", root=appa))
    a11y.find("list item", "抖一抖", root=appb, timeout=20)
    time.sleep(0.05)
    shot("05-nudge")
    # a group with both
    a11y.press(a11y.find("page tab", "群组", root=appa))
    a11y.press(a11y.find("push button", "创建群组", root=appa))
    gname = a11y.find("text", "群组名称", root=appa, timeout=10)
    click(gname); a11y.focus(gname); a11y.type_text(gname, "dev 研发小组")
    a11y.press(a11y.find("check box", "李四", root=appa))
    shot("06-create-group")
    a11y.press(a11y.find("push button", "创建", root=appa))
    a11y.find("label", "dev 研发小组", root=appa, description="聊天对象", timeout=20)
    time.sleep(3)
    inp = a11y.find("text", "消息输入", root=appa, timeout=10)
    click(inp); a11y.focus(inp); a11y.type_text(inp, "hello 大家好")
    a11y.press(a11y.find("push button", "发送", root=appa))
    g = a11y.find("list item", "dev 研发小组", root=appb, timeout=30)
    print("b sees group:", g.description)
    a11y.press(g)
    a11y.find("list item", "hello 大家好", root=appb, timeout=30)
    inp_b = a11y.find("text", "消息输入", root=appb, timeout=10)
    click(inp_b); a11y.focus(inp_b); a11y.type_text(inp_b, "ok 收到")
    a11y.press(a11y.find("push button", "发送", root=appb))
    a11y.find("list item", "ok 收到", root=appa, timeout=30)
    time.sleep(1)
    shot("07-group")
    a11y.press(a11y.find("push button", "群成员", root=appa))
    time.sleep(0.5)
    shot("08-members")
    a11y.press(a11y.find("push button", "关闭", root=appa))
    # sign out of b through the menu
    a11y.press(a11y.find("push button", "菜单", root=appb))
    time.sleep(0.3)
    a11y.press(a11y.find("menu item", "退出登录", root=appb, timeout=5))
    st = a11y.find("label", description="登录状态", root=appb, timeout=10)
    time.sleep(1.5)
    shot("09-signed-out")
    print("OK")
except Exception as e:
    print("FAILED", e)
    shot("99-failure")
    try:
        a11y.dump(appa, file=open(R + "/dump-a.txt", "w"))
    except Exception:
        pass
    raise
finally:
    pa.terminate(); pb.terminate()
    pa.wait(); pb.wait()
