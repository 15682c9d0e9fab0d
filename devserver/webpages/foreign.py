"""A foreign origin beside the OA test server (--foreign-port): somebody else's site that OA
pages embed images and frames from and link to. It shares nothing with the OA server (no
sessions, another host address, so no cookie of the OA server reaches it) but its request
log: with --testing every request it gets is logged there, marked "foreign", with the
Referer it carried.

    /img.png        a 1 x 1 PNG
    /frame.html     a page for an iframe; it reports its document.referrer
    /page.html      a page to follow a link to; it reports its document.referrer
    /report?...     what the two pages report (the query holds it); 204
"""

import base64
import http.server
import threading
import urllib.parse

PIXEL = base64.b64decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==")

REPORTING_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>%(title)s</title></head>
<body><p>%(title)s</p>
<script>
new Image().src = "/report?from=%(name)s&referrer=" + encodeURIComponent(document.referrer);
</script></body></html>"""


class ForeignHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "Foreign/1.0"

    def log_message(self, fmt, *args):
        pass

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if self.server.testing:
            entry = {"foreign": True, "method": self.command, "path": url.path,
                     "target": self.path, "referer": self.headers.get("Referer", ""),
                     "headers": [[k, v] for k, v in self.headers.items()],
                     "cookie": self.headers.get_all("Cookie") or []}
            with self.server.log_lock:
                self.server.requests.append(entry)
        if url.path == "/img.png":
            self.answer(200, PIXEL, "image/png")
        elif url.path in ("/frame.html", "/page.html"):
            name = url.path[1:-5]
            page = REPORTING_PAGE % {"title": "foreign " + name, "name": name}
            self.answer(200, page.encode(), "text/html; charset=utf-8")
        elif url.path == "/report":
            self.answer(204, b"", "text/plain")
        else:
            self.answer(404, b"no such page", "text/plain")

    def answer(self, status, body, content_type):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        if body:
            self.wfile.write(body)


def start_foreign(server_class, host, port, setup):
    """Serves the foreign origin on host:port; returns the listening port."""
    server = server_class((host, port), ForeignHandler)
    setup(server)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]
