"""Pages of the OA test server for the client's embedded web windows.

Served under /oa/pages/ without a session: the bridge page that sends every command word
through the client's "interface" object (with its own WebChannel client script), links that
open pop-ups, "/popwindow" and "/popwindow_ie" windows and a "/webOffice" page with a Chinese
ATTACHMENT_NAME, a file download, a page whose title changes after load, permission
requests, a page behind HTTP authentication, and a page that embeds and links to a foreign
origin (foreign.py). start_https() adds an HTTPS listener whose certificate comes from a CA
of its own, for the certificate question.
"""

import base64
import os
import re
import ssl
import subprocess
import threading
import urllib.parse

from webpages.foreign import PIXEL, start_foreign  # noqa: F401 (the server starts it)

HERE = os.path.dirname(os.path.abspath(__file__))
STATIC = {
    "lumorachannel.js": "application/javascript; charset=utf-8",
    "bridge.html": "text/html; charset=utf-8",
    "flood.html": "text/html; charset=utf-8",
    "groupmembers.html": "text/html; charset=utf-8",
    "latetitle.html": "text/html; charset=utf-8",
    "links.html": "text/html; charset=utf-8",
    "permission.html": "text/html; charset=utf-8",
}
AUTH_USER = "zhangsan"
AUTH_PASSWORD = "demo123"
AUTH_REALM = "Lumora OA"


class PagesMixin:
    """Request handlers for /oa/pages/; mixed into the server's handler class."""

    def oa_pages(self):
        self.record()
        name = self.route[len("/oa/pages/"):]
        if name in STATIC:
            with open(os.path.join(HERE, name), "rb") as page:
                self.send_body(200, page.read(), STATIC[name])
        elif name.startswith("popwindow/") or name.startswith("popwindow_ie/"):
            with open(os.path.join(HERE, "notice.html"), "rb") as page:
                self.send_body(200, page.read(), "text/html; charset=utf-8")
        elif name == "webOffice":
            self.send_body(200, "<html><head><meta charset=\"utf-8\"><title>webOffice</title>"
                           "</head><body><p>webOffice</p></body></html>",
                           "text/html; charset=utf-8")
        elif name.startswith("download/"):
            self.pages_download(name[len("download/"):])
        elif name == "auth":
            self.pages_auth()
        elif name == "pixel.png":
            self.send_body(200, PIXEL, "image/png")
        elif name == "foreign.html" and getattr(self.server, "foreign_base", None):
            self.pages_foreign()
        else:
            self.send_body(404, "<html><body>no such page</body></html>",
                           "text/html; charset=utf-8")

    def pages_download(self, file_name):
        """size=N bytes; gate=G holds the rest after the first 64 KiB until released
        through /test/release (with --testing); cut=K resets the connection after K bytes, or
        closes it with end=close."""
        try:
            size = max(0, min(int(self.query.get("size", "1536")), 1 << 30))
        except ValueError:
            size = 1536
        block = bytes(range(256)) * 256
        gate = self.query.get("gate") if self.server.testing else None
        sent = [0]

        def source(n):
            if gate and sent[0] >= len(block):
                self.wfile.flush()
                self.server.gates.get(gate).wait(120)
            data = block[:n]
            sent[0] += len(data)
            return data

        try:
            cut = int(self.query["cut"]) if "cut" in self.query else None
        except ValueError:
            cut = None
        self.stream_file(source, size, file_name or "download.bin", cut=cut,
                         reset=self.query.get("end") != "close")

    def pages_foreign(self):
        """foreign.html with the foreign origin's address filled in (and policy=P, a referrer
        policy of its own)."""
        base = self.server.foreign_base
        with open(os.path.join(HERE, "foreign.html"), encoding="utf-8") as page:
            text = page.read()
        text = text.replace("{{FOREIGN_QUOTED}}", urllib.parse.quote(base, safe=""))
        # policy=P: the page asks for referrer policy P itself, as some pages do.
        policy = self.query.get("policy", "")
        meta = "<meta name=\"referrer\" content=\"%s\">" % policy \
            if re.fullmatch(r"[a-z-]+", policy) else ""
        text = text.replace("{{POLICY}}", meta)
        self.send_body(200, text.replace("{{FOREIGN}}", base), "text/html; charset=utf-8")

    def pages_auth(self):
        expected = base64.b64encode(("%s:%s" % (AUTH_USER, AUTH_PASSWORD)).encode()).decode()
        if self.headers.get("Authorization", "") == "Basic " + expected:
            self.send_body(200, "<html><head><meta charset=\"utf-8\"><title>已认证</title>"
                           "</head><body><p>authenticated</p></body></html>",
                           "text/html; charset=utf-8")
            return
        body = b"<html><body>authentication required</body></html>"
        self.send_response(401)
        self.send_header("WWW-Authenticate", "Basic realm=\"%s\"" % AUTH_REALM)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)


ROUTES = [("/oa/pages/", "oa_pages")]


def _make_certificates(folder):
    """A CA of its own and a server certificate for 127.0.0.1 and localhost, made once."""
    os.makedirs(folder, exist_ok=True)
    ca_key, ca_crt = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.crt")
    key, csr, crt = (os.path.join(folder, n) for n in ("server.key", "server.csr", "server.crt"))
    ext = os.path.join(folder, "server.ext")
    if os.path.exists(crt):
        return crt, key
    run = lambda *args: subprocess.run(args, check=True, capture_output=True)
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "3650",
        "-subj", "/CN=Lumora OA test CA", "-keyout", ca_key, "-out", ca_crt)
    run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
        "-keyout", key, "-out", csr)
    with open(ext, "w") as out:
        out.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    run("openssl", "x509", "-req", "-in", csr, "-CA", ca_crt, "-CAkey", ca_key,
        "-CAcreateserial", "-days", "3650", "-extfile", ext, "-out", crt)
    return crt, key


def start_https(server_class, handler_class, host, port, folder, setup):
    """Serves the same routes over HTTPS on port; returns the listening port."""
    crt, key = _make_certificates(folder)
    server = server_class((host, port), handler_class)
    setup(server)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(crt, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]
