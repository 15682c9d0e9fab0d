"""A second XMPP user for the outage tests, written with slixmpp: it keeps every message it
sends until the server has acknowledged it (stream management) and sends again, with the
same id, what a lost connection left unacknowledged. It reconnects by itself.

Usage: outagepeer.py JID PASSWORD HOST PORT CAFILE TARGET
Reads one JSON object per line on stdin: {"send": N} sends the numbered text message N to
TARGET. Writes one JSON object per line on stdout: {"event": "online"} at each session start,
{"event": "got", "body": ..., "id": ...} for every chat message with a body.
The session ends when stdin closes.
"""
import asyncio
import json
import logging
import os
import sys

import slixmpp


class Peer(slixmpp.ClientXMPP):
    def __init__(self, jid, password, target, address):
        super().__init__(jid, password)
        self.target = target
        self.address_pair = address
        self.pending = {}  # id -> body, in the order sent
        self.in_session = False
        self.stopping = False
        self.register_plugin("xep_0198", {"allow_resume": False, "window": 5})
        self.register_plugin("xep_0199", {"keepalive": True, "interval": 2, "timeout": 3})
        self.add_event_handler("session_start", self.started)
        self.add_event_handler("session_end", self.session_ended)
        self.add_event_handler("disconnected", self.lost)
        self.add_event_handler("connection_failed", self.lost)
        self.add_event_handler("stanza_acked", self.acked)
        self.add_event_handler("message", self.message)

    def connect(self, address=None, **kwargs):
        # Always the address given on the command line, also when reconnecting by itself.
        return super().connect(address or self.address_pair, **kwargs)

    def emit(self, obj):
        sys.stdout.write(json.dumps(obj) + "\n")
        sys.stdout.flush()

    async def started(self, _event):
        self.in_session = True
        self.send_presence()
        self.emit({"event": "online"})
        for stanza_id, body in list(self.pending.items()):
            self.send_numbered(stanza_id, body)

    def session_ended(self, _event):
        self.in_session = False

    def lost(self, _event):
        self.in_session = False
        # slixmpp doubles its wait after every refused attempt (1, 3, 7, 15, 31 s...), so when
        # the server came back would decide whether the peer is back within the scenario's
        # time: the wait before the next attempt stays one second.
        self._connect_loop_wait = 0
        if not self.stopping:
            self.loop.call_later(1, self.reconnect_if_idle)

    def reconnect_if_idle(self):
        if self.stopping or self.is_connected() or self.is_connecting():
            return
        self.connect(self.address_pair)

    def acked(self, stanza):
        if stanza.name == "message":
            self.pending.pop(stanza["id"], None)

    def message(self, msg):
        if msg["type"] in ("chat", "normal") and msg["body"]:
            self.emit({"event": "got", "body": msg["body"], "id": msg["id"]})

    def send_numbered(self, stanza_id, body):
        msg = self.make_message(mto=self.target, mbody=body, mtype="chat")
        msg["id"] = stanza_id
        msg.send()

    def queue(self, number):
        stanza_id = "p-%d" % number
        body = json.dumps({"type": "text", "data": str(number), "send_time": "0",
                           "name": "peer", "uuid": stanza_id}, separators=(",", ":"))
        self.pending[stanza_id] = body
        if self.in_session:
            self.send_numbered(stanza_id, body)


def main():
    logging.basicConfig(level=logging.ERROR)
    jid, password, host, port, cafile, target = sys.argv[1:7]
    peer = Peer(jid, password, target, (host, int(port)))
    peer.ca_certs = cafile
    loop = asyncio.get_event_loop()
    pending = bytearray()

    def on_input():
        data = os.read(sys.stdin.fileno(), 65536)
        if not data:
            loop.remove_reader(sys.stdin.fileno())
            peer.stopping = True
            peer.disconnect()
            loop.call_later(2, loop.stop)
            return
        pending.extend(data)
        while b"\n" in pending:
            line, _, rest = pending.partition(b"\n")
            pending[:] = rest
            peer.queue(json.loads(line.decode("utf-8"))["send"])

    loop.add_reader(sys.stdin.fileno(), on_input)
    peer.connect((host, int(port)))
    loop.run_forever()


if __name__ == "__main__":
    main()
