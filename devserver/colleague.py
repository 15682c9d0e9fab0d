#!/usr/bin/python3
"""The demo colleague of the local stack: a small XMPP user that answers chat messages.

Usage: colleague.py --jid NODE@DOMAIN --password SECRET --name NAME [--host 127.0.0.1]
                    [--port 5222] [--ca CAFILE]

It signs in as one of the demo users, acknowledges every chat message with the receipt the
client expects ("callbackmsg/" + the message's uuid) and answers text and nudges with a text
message of its own, in the client's chat body format. Reconnects when the server goes away.
The password is read from --password or, better, from the environment variable
LUMORA_COLLEAGUE_PASSWORD, so it does not show in the process list.
"""
import argparse
import json
import logging
import os
import time
import uuid

import slixmpp


def body(kind, data, name):
    """A one-to-one chat body: one JSON object, members in the client's order."""
    return json.dumps({"type": kind, "data": data, "send_time": str(int(time.time())),
                       "name": name, "uuid": uuid.uuid4().hex},
                      ensure_ascii=False, separators=(",", ":"))


def answer_for(text):
    """What the colleague says back to a message, or None for what it leaves alone."""
    try:
        message = json.loads(text)
    except ValueError:
        return None, None
    if not isinstance(message, dict):
        return None, None
    kind = message.get("type")
    received = message.get("uuid") if isinstance(message.get("uuid"), str) else None
    if kind == "text":
        data = message.get("data")
        said = data if isinstance(data, str) else ""
        return received, "收到：" + said
    if kind == "shaking":
        return received, "别抖了，我在呢"
    if kind in ("file", "img", "voice"):
        return received, "文件收到了，谢谢"
    return received, None


class Colleague(slixmpp.ClientXMPP):
    def __init__(self, jid, password, name):
        super().__init__(jid, password)
        self.name = name
        self.add_event_handler("session_start", self.started)
        self.add_event_handler("message", self.on_message)
        self.add_event_handler("disconnected", self.on_disconnected)
        self.stopping = False

    async def started(self, _event):
        self.send_presence()
        logging.info("online as %s", self.boundjid.bare)

    def on_message(self, message):
        if message["type"] not in ("chat", "normal") or not message["body"]:
            return
        if message["body"].startswith("callbackmsg/"):
            return
        received, reply = answer_for(message["body"])
        peer = message["from"].bare
        if received:
            self.send_message(mto=peer, mbody="callbackmsg/" + received, mtype="chat")
        if reply:
            self.send_message(mto=peer, mbody=body("text", reply, self.name), mtype="chat")

    def on_disconnected(self, _event):
        if not self.stopping:
            self.loop.call_later(3, self.connect, self.address)


def main():
    parser = argparse.ArgumentParser(description="demo colleague of the local stack")
    parser.add_argument("--jid", required=True)
    parser.add_argument("--password", default=os.environ.get("LUMORA_COLLEAGUE_PASSWORD"))
    parser.add_argument("--name", required=True, help="display name in the messages it sends")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=5222)
    parser.add_argument("--ca", help="CA file the server certificate must verify against")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    if not args.password:
        parser.error("no password: give --password or LUMORA_COLLEAGUE_PASSWORD")
    logging.basicConfig(level=logging.INFO if args.verbose else logging.ERROR,
                        format="colleague: %(message)s")
    colleague = Colleague(args.jid, args.password, args.name)
    if args.ca:
        colleague.ca_certs = args.ca
    colleague.address = (args.host, args.port)
    colleague.connect(colleague.address)
    try:
        colleague.loop.run_forever()
    except KeyboardInterrupt:
        colleague.stopping = True


if __name__ == "__main__":
    main()
