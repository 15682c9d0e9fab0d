"""A second XMPP user for the chat tests, written with slixmpp.

Usage: chatpeer.py JID PASSWORD HOST PORT CAFILE
Reads one JSON object per line on stdin: {"xml": "<raw stanza>"} sends the stanza as it is.
Writes one JSON object per line on stdout: {"event": "online"} once the session is up, then
{"event": "stanza", "xml": ...} for every incoming stanza (attributes in single quotes),
messages with "from", "type", "body", "id" and "delayed" besides.
The session ends when stdin closes.
"""
import asyncio
import json
import logging
import os
import sys
from xml.sax.saxutils import escape

import slixmpp


def single_quoted(value):
    return "'" + escape(value, {"'": "&apos;"}) + "'"


def serialised(element, parent_ns="jabber:client"):
    tag = element.tag
    ns = ""
    if tag.startswith("{"):
        ns, tag = tag[1:].split("}", 1)
    attrs = ""
    if ns and ns != parent_ns:
        attrs += " xmlns='%s'" % ns
    for name, value in element.attrib.items():
        if name.startswith("{http://www.w3.org/XML/1998/namespace}"):
            name = "xml:" + name.split("}", 1)[1]
        attrs += " %s=%s" % (name, single_quoted(value))
    inner = escape(element.text or "")
    for child in element:
        inner += serialised(child, ns or parent_ns) + escape(child.tail or "")
    if not inner:
        return "<%s%s/>" % (tag, attrs)
    return "<%s%s>%s</%s>" % (tag, attrs, inner, tag)


class Peer(slixmpp.ClientXMPP):
    def __init__(self, jid, password):
        super().__init__(jid, password)
        self.add_event_handler("session_start", self.started)
        self.add_event_handler("disconnected", self.ended)
        self.add_filter("in", self.record)

    def emit(self, obj):
        sys.stdout.write(json.dumps(obj) + "\n")
        sys.stdout.flush()

    async def started(self, _event):
        self.send_presence()
        self.emit({"event": "online"})

    def ended(self, _event):
        asyncio.get_event_loop().stop()

    def record(self, stanza):
        event = {"event": "stanza", "xml": serialised(stanza.xml)}
        if stanza.name == "message":
            event.update({
                "from": stanza["from"].full,
                "type": stanza["type"],
                "body": stanza["body"],
                "id": stanza["id"],
                "delayed": stanza.xml.find("{urn:xmpp:delay}delay") is not None,
            })
        self.emit(event)
        return stanza


def main():
    logging.basicConfig(level=logging.ERROR)
    jid, password, host, port, cafile = sys.argv[1:6]
    peer = Peer(jid, password)
    peer.ca_certs = cafile
    loop = asyncio.get_event_loop()

    pending = bytearray()

    # Raw reads: a buffered readline() could keep a second line out of the reader's sight.
    def on_input():
        data = os.read(sys.stdin.fileno(), 65536)
        if not data:
            loop.remove_reader(sys.stdin.fileno())
            peer.disconnect()
            loop.call_later(2, loop.stop)
            return
        pending.extend(data)
        while b"\n" in pending:
            line, _, rest = pending.partition(b"\n")
            pending[:] = rest
            peer.send_raw(json.loads(line.decode("utf-8"))["xml"])

    loop.add_reader(sys.stdin.fileno(), on_input)
    peer.connect((host, int(port)))
    loop.run_forever()


if __name__ == "__main__":
    main()
