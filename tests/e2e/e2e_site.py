"""End to end, a site of its own: the chat server serves another XMPP domain than the local
stack's, with its own certificate authority. A new user's client knows only the OA address;
the chat server, its domain, its group-chat service and the authority are entered in
"网络设置", are shown again when the dialog opens once more (also after a restart), and the
sign-in then reaches the main window, online, from those settings alone.

Usage (through CTest): a11y-session -- /usr/bin/python3 e2e_site.py SOURCE_DIR BIN_DIR OUT_DIR
Screenshots of every step and the client's home with its logs are kept in OUT_DIR.
"""
import configparser
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
sys.path.insert(0, HERE)

import a11y  # noqa: E402
from e2e_signin import Client, wait  # noqa: E402
from stack import PYTHON, Stack  # noqa: E402
from steps import Steps  # noqa: E402

DOMAIN = "chat.tervalo-site.test"
CONFERENCE = "rooms." + DOMAIN


class SiteStack(Stack):
    def home(self, name, account):
        """A new user's home: the OA address only, nothing of the chat server."""
        home = os.path.join(self.dir, "homes", name)
        for sub in ("Documents", ".config", ".local/share", ".cache"):
            os.makedirs(os.path.join(home, sub), exist_ok=True)
        subprocess.run([PYTHON, os.path.join(self.source, "devserver/client-settings.py"), home,
                        "login/dnsip=http://127.0.0.1:%d" % self.oa_port,
                        "login/lastAccount=" + account],
                       env=self.client_env(home), check=True)
        return home

    def xmpp_env(self):
        env = super().xmpp_env()
        env["LUMORA_CONFERENCE_DOMAIN"] = CONFERENCE
        return env


def chat_settings(home):
    """Group IMLogin of the client's setting.ini as the file holds it."""
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(os.path.join(home, "Documents/lumora_kvt/setting.ini"), encoding="utf-8")
    return dict(parser["IMLogin"]) if parser.has_section("IMLogin") else {}


def main():
    source, bin_dir, out = sys.argv[1:4]
    runner = Steps(out)
    shot = runner.shot
    stack = SiteStack(source, bin_dir, domain=DOMAIN)
    state = {}

    def fields(a):
        return {"即时通讯服务器": "127.0.0.1", "即时通讯端口": str(stack.xmpp_port),
                "即时通讯域名": DOMAIN, "群聊服务": CONFERENCE,
                "证书颁发机构": os.path.join(stack.dir, "xmpp/certs/ca.crt")}

    def dialog_shows(a, wanted):
        a.press("网络设置")
        a.press("即时通讯", role="page tab")
        for name, text in wanted.items():
            field = a.find("text", name)
            wait(lambda: a11y.text_of(field) == text,
                 "%s shows %r, wanted %r" % (name, a11y.text_of(field), text))

    def step_enter_settings():
        a = state["a"] = Client(stack, "a", "zhangsan")
        a.find("frame", "Lumora 登录", timeout=60)
        a.press("网络设置")
        a.press("即时通讯", role="page tab")
        for name, text in fields(a).items():
            a.type_into(name, text)
        shot("settings-entered", a)
        a.press("保存")
        wait(lambda: chat_settings(a.home).get("xmppDomain") == DOMAIN,
             "setting.ini holds the domain")
        stored = chat_settings(a.home)
        wanted = {"serverAddress": "127.0.0.1", "serverPort": str(stack.xmpp_port),
                  "xmppDomain": DOMAIN, "conferenceDomain": CONFERENCE,
                  "caFile": fields(a)["证书颁发机构"]}
        for key, value in wanted.items():
            if stored.get(key) != value:
                raise AssertionError("setting.ini IMLogin/%s is %r, wanted %r"
                                     % (key, stored.get(key), value))

    def step_shown_again_after_restart():
        a = state["a"]
        dialog_shows(a, fields(a))
        a.press("取消")
        stack.clients.remove(a.process)
        a.process.terminate()
        a.process.wait(20)
        a.process = stack.start_client(a.home)
        a.app = a11y.wait_for_app(pid=a.process.pid, timeout=60)
        a.find("frame", "Lumora 登录", timeout=60)
        dialog_shows(a, fields(a))
        shot("settings-shown-again", a)
        a.press("取消")

    def step_sign_in():
        a = state["a"]
        a.sign_in("demo123")
        a.find("frame", "Lumora", timeout=60)
        a.wait_label("user", "张三", timeout=40)
        a.find(None, "在线", timeout=40)
        shot("signed-in", a)

    steps = [
        ("enter-settings", step_enter_settings),
        ("shown-again-after-restart", step_shown_again_after_restart),
        ("sign-in", step_sign_in),
    ]
    status = 1
    try:
        stack.start()
        status = runner.run(steps)
    finally:
        stack.stop(keep=out)
    return status


if __name__ == "__main__":
    sys.exit(main())
