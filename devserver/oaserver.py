#!/usr/bin/python3
"""The OA test server: a small OA web server for the local stack and the tests.

Usage: oaserver.py --data DIR [--host 127.0.0.1] [--port 0] [--testing]
                   [--offer-package FILE.deb]

Prints "listening <port>" as its first line once it accepts connections. Request and
response bodies are streamed in chunks, so files of any size pass through constant memory.
The paths, arguments and answers are described in devserver/README.md.
"""

import argparse
import base64
import hashlib
import hmac
import http.server
import json
import os
import re
import secrets
import shutil
import socket
import socketserver
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

import webpages

CHUNK = 256 * 1024
SESSION_COOKIE = "JSESSIONID1"
KEPT_BODY = 64 * 1024
PICTURE_EXTENSIONS = {"png", "jpg", "jpeg", "gif", "bmp", "webp"}
VOICE_EXTENSIONS = {"wav", "amr"}
# Longer than one chunk plus one period, so any chunk is one slice of it.
BLOB_PATTERN = bytes(i % 251 for i in range(251 * 1100))
ZEROS = bytes(CHUNK + 1024)


def hash_password(password, salt=None):
    salt = salt or secrets.token_hex(8)
    digest = hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), salt.encode(), 100000)
    return salt + "$" + digest.hex()


def check_password(password, stored):
    salt, _, digest = stored.partition("$")
    return hmac.compare_digest(hash_password(password, salt), salt + "$" + digest)


def one_file_name(name):
    """Reduces a client-given file name to one plain component; None when nothing is left."""
    name = re.split(r"[/\\]", name)[-1].strip().replace("\x00", "")
    if name in ("", ".", ".."):
        return None
    return name


def hex_text(text):
    return text.encode("utf-8").hex()


DEMO_ORG = {"orgId": "1001", "orgName": "Lumora 演示单位"}
DEMO_USERS = [
    ("zhangsan", "1", "张三", "研发部", "demo123"),
    ("lisi", "2", "李四", "研发部", "demo123"),
    ("wangwu", "3", "王五", "行政部", "demo123"),
]


class Store:
    """The data folder: users, version record, messages and uploaded files."""

    def __init__(self, folder):
        self.folder = os.path.abspath(folder)
        self.files = os.path.join(self.folder, "files")
        self.lock = threading.Lock()
        os.makedirs(self.files, exist_ok=True)
        self.users_path = os.path.join(self.folder, "users.json")
        self.version_path = os.path.join(self.folder, "version.json")
        self.messages_path = os.path.join(self.folder, "messages.jsonl")
        if not os.path.exists(self.users_path):
            users = []
            for login, uid, name, dept, password in DEMO_USERS:
                users.append({"loginName": login, "userId": uid, "userName": name,
                              "orgId": DEMO_ORG["orgId"], "dept": dept, "signature": "",
                              "password": hash_password(password)})
            self._write_json(self.users_path, {"org": DEMO_ORG, "users": users})
        self.im_key = self._im_key()
        if not os.path.exists(self.version_path):
            self._write_json(self.version_path,
                             {"softVersionPCNO": "2019.12.30.1", "pcfilePath": ""})

    def _im_key(self):
        """The server's key for the users' chat secrets, made once and kept in the folder."""
        path = os.path.join(self.folder, "im-secret.key")
        if not os.path.exists(path):
            fd = os.open(path + ".tmp", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
            with os.fdopen(fd, "w") as out:
                out.write(secrets.token_hex(32))
            os.replace(path + ".tmp", path)
        with open(path, encoding="ascii") as src:
            return bytes.fromhex(src.read().strip())

    def im_password(self, user):
        """The user's own chat (XMPP) password: an HMAC of the XMPP node with the server key,
        so knowing one user's secret tells nothing about another's."""
        node = user["orgId"] + "pq" + user["userId"]
        return hmac.new(self.im_key, node.encode("utf-8"), hashlib.sha256).hexdigest()[:32]

    def _write_json(self, path, value):
        fd, temp = tempfile.mkstemp(dir=self.folder, suffix=".tmp")
        with os.fdopen(fd, "w", encoding="utf-8") as out:
            json.dump(value, out, ensure_ascii=False, indent=1)
        os.replace(temp, path)

    def _read_json(self, path):
        with open(path, encoding="utf-8") as src:
            return json.load(src)

    def directory(self):
        with self.lock:
            return self._read_json(self.users_path)

    def find_login(self, login, password):
        for user in self.directory()["users"]:
            if user["loginName"] == login and check_password(password, user["password"]):
                return user
        return None

    def user(self, user_id):
        for user in self.directory()["users"]:
            if user["userId"] == user_id:
                return user
        return None

    def set_signature(self, user_id, text):
        with self.lock:
            data = self._read_json(self.users_path)
            for user in data["users"]:
                if user["userId"] == user_id:
                    user["signature"] = text
            self._write_json(self.users_path, data)

    def version(self):
        with self.lock:
            return self._read_json(self.version_path)

    def add_message(self, message):
        line = json.dumps(message, ensure_ascii=False) + "\n"
        with self.lock, open(self.messages_path, "a", encoding="utf-8") as out:
            out.write(line)

    def messages(self):
        with self.lock:
            if not os.path.exists(self.messages_path):
                return []
            with open(self.messages_path, encoding="utf-8") as src:
                return [json.loads(line) for line in src if line.strip()]

    def new_upload_path(self, name):
        token = secrets.token_urlsafe(24)
        folder = os.path.join(self.files, token)
        os.makedirs(folder)
        return token, os.path.join(folder, name)

    def stored_file(self, token, name):
        if not re.fullmatch(r"[A-Za-z0-9_-]{20,}", token) or one_file_name(name) != name:
            return None
        path = os.path.join(self.files, token, name)
        return path if os.path.isfile(path) else None


class Sessions:
    def __init__(self):
        self.lock = threading.Lock()
        self.by_id = {}

    def open(self, user_id):
        session_id = secrets.token_hex(16).upper()
        with self.lock:
            self.by_id[session_id] = user_id
        return session_id

    def user(self, session_id):
        with self.lock:
            return self.by_id.get(session_id)

    def close(self, session_id):
        with self.lock:
            return self.by_id.pop(session_id, None) is not None


class BodyReader:
    """Reads a request body by Content-Length or chunked coding, hashing what it reads."""

    def __init__(self, rfile, length, chunked):
        self.rfile = rfile
        self.left = length
        self.chunked = chunked
        self.chunk_left = 0
        self.done = (not chunked) and length == 0
        self.size = 0
        self.sha = hashlib.sha256()
        self.kept = bytearray()

    def read(self, n=CHUNK):
        if self.done:
            return b""
        if self.chunked:
            if self.chunk_left == 0:
                line = self.rfile.readline(1024)
                size = int(line.split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline(1024) not in (b"\r\n", b"\n", b""):
                        pass
                    self.done = True
                    return b""
                self.chunk_left = size
            data = self.rfile.read(min(n, self.chunk_left))
            self.chunk_left -= len(data)
            if self.chunk_left == 0:
                self.rfile.readline(16)
        else:
            data = self.rfile.read(min(n, self.left))
            self.left -= len(data)
            if self.left == 0:
                self.done = True
        if not data:
            self.done = True
            raise ConnectionError("request body ended early")
        self.size += len(data)
        self.sha.update(data)
        if len(self.kept) < KEPT_BODY:
            self.kept += data[:KEPT_BODY - len(self.kept)]
        return data

    def drain(self):
        while self.read():
            pass


class MultipartError(Exception):
    pass


def parse_multipart(reader, boundary, open_sink):
    """Streams a multipart body. open_sink(headers) gives a writer with write() and
    close(), or None to keep the part's (small) content in memory. Returns the parts."""
    delimiter = b"--" + boundary
    separator = b"\r\n" + delimiter
    buffer = bytearray()

    def fill(minimum):
        while len(buffer) < minimum:
            data = reader.read()
            if not data:
                return False
            buffer.extend(data)
        return True

    # The body may start with the delimiter itself or with a preamble before it.
    while True:
        if buffer.startswith(delimiter):
            del buffer[:len(delimiter)]
            break
        at = buffer.find(separator)
        if at >= 0:
            del buffer[:at + len(separator)]
            break
        if not fill(len(buffer) + 1):
            raise MultipartError("no boundary in body")
    parts = []
    while True:
        fill(2)
        if buffer.startswith(b"--"):
            break
        if not buffer.startswith(b"\r\n"):
            raise MultipartError("bad delimiter line")
        del buffer[:2]
        while buffer.find(b"\r\n\r\n") < 0 and not buffer.startswith(b"\r\n"):
            if len(buffer) > 16384 or not fill(len(buffer) + 1):
                raise MultipartError("part headers too long or cut")
        if buffer.startswith(b"\r\n"):
            raw_headers, cut = b"", 2
        else:
            end = buffer.find(b"\r\n\r\n")
            raw_headers, cut = bytes(buffer[:end]), end + 4
        del buffer[:cut]
        headers = {}
        for line in raw_headers.split(b"\r\n"):
            key, _, value = line.decode("utf-8", "replace").partition(":")
            headers[key.strip().lower()] = value.strip()
        disposition = headers.get("content-disposition", "")
        name = re.search(r'\bname="([^"]*)"', disposition)
        filename = re.search(r'\bfilename="([^"]*)"', disposition)
        part = {"headers": headers, "name": name.group(1) if name else None,
                "filename": filename.group(1) if filename else None}
        sink = open_sink(part)
        kept = bytearray()
        sha = hashlib.sha256()
        size = 0
        while True:
            at = buffer.find(separator)
            if at >= 0:
                piece, rest = bytes(buffer[:at]), at + len(separator)
            else:
                keep = len(separator) - 1
                piece, rest = bytes(buffer[:max(0, len(buffer) - keep)]), None
            if piece:
                size += len(piece)
                sha.update(piece)
                if sink:
                    sink.write(piece)
                elif len(kept) + len(piece) <= KEPT_BODY:
                    kept += piece
                else:
                    raise MultipartError("form field too large")
            if rest is not None:
                del buffer[:rest]
                break
            del buffer[:len(piece)]
            if not fill(len(buffer) + 1):
                if sink:
                    sink.close()
                raise MultipartError("body ended inside a part")
        if sink:
            sink.close()
        part.update(size=size, sha256=sha.hexdigest(), content=bytes(kept))
        parts.append(part)
    reader.drain()
    return parts


def picture_size(path):
    """(width, height) of a PNG, GIF, BMP or JPEG file, or None."""
    with open(path, "rb") as src:
        head = src.read(65536)
    if head.startswith(b"\x89PNG\r\n\x1a\n") and len(head) >= 24:
        return struct.unpack(">II", head[16:24])
    if head[:6] in (b"GIF87a", b"GIF89a") and len(head) >= 10:
        return struct.unpack("<HH", head[6:10])
    if head.startswith(b"BM") and len(head) >= 26:
        width, height = struct.unpack("<ii", head[18:26])
        return width, abs(height)
    if head.startswith(b"\xff\xd8"):
        at = 2
        while at + 9 < len(head):
            if head[at] != 0xFF:
                at += 1
                continue
            marker = head[at + 1]
            if marker in (0xC0, 0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xC7, 0xC9, 0xCA, 0xCB, 0xCD,
                          0xCE, 0xCF):
                height, width = struct.unpack(">HH", head[at + 5:at + 9])
                return width, height
            if marker in (0xD8, 0x01) or 0xD0 <= marker <= 0xD7:
                at += 2
                continue
            at += 2 + struct.unpack(">H", head[at + 2:at + 4])[0]
    return None


def voice_seconds(path):
    """Whole seconds (rounded up) of a PCM WAV file; 0 when it is not one."""
    try:
        with open(path, "rb") as src:
            head = src.read(4096)
        if head[:4] != b"RIFF" or head[8:12] != b"WAVE":
            return 0
        at, byte_rate, data_size = 12, 0, None
        while at + 8 <= len(head):
            chunk_id, chunk_size = head[at:at + 4], struct.unpack("<I", head[at + 4:at + 8])[0]
            if chunk_id == b"fmt ":
                byte_rate = struct.unpack("<I", head[at + 16:at + 20])[0]
            elif chunk_id == b"data":
                data_size = chunk_size
                break
            at += 8 + chunk_size + (chunk_size & 1)
        if not byte_rate:
            return 0
        if data_size is None or data_size in (0, 0xFFFFFFFF):
            data_size = max(0, os.path.getsize(path) - at - 8)
        return -(-data_size // byte_rate)
    except (OSError, struct.error):
        return 0


class Gates:
    """Named gates that hold a test download after its headers until released."""

    def __init__(self):
        self.lock = threading.Lock()
        self.events = {}

    def get(self, name):
        with self.lock:
            return self.events.setdefault(name, threading.Event())

    def release(self, name):
        self.get(name).set()


class Handler(webpages.PagesMixin, http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "LumoraOA/1.0"

    # ---- plumbing ----------------------------------------------------------------

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("%s %s\n" % (self.log_date_time_string(), fmt % args))

    def log_request(self, code="-", size="-"):
        # The path only: queries carry passwords and signatures.
        self.log_message("%s %s %s", self.command, self.path.split("?")[0], code)

    def split_path(self):
        url = urllib.parse.urlsplit(self.path)
        self.route = urllib.parse.unquote(url.path)
        self.query = {k: v[-1] for k, v in urllib.parse.parse_qs(url.query, True).items()}

    def body_reader(self):
        chunked = "chunked" in self.headers.get("Transfer-Encoding", "").lower()
        length = int(self.headers.get("Content-Length") or 0)
        return BodyReader(self.rfile, length, chunked)

    def session_id(self):
        for header in self.headers.get_all("Cookie") or []:
            for item in header.split(";"):
                name, _, value = item.strip().partition("=")
                if name == SESSION_COOKIE:
                    return value.strip('"')
        return None

    def record(self, reader=None, parts=None, extra=None):
        if not self.server.testing or (self.route.startswith("/test/") and
                                       not self.route.startswith("/test/blob/")):
            return
        entry = {"method": self.command, "path": self.route, "target": self.path,
                 "headers": [[k, v] for k, v in self.headers.items()],
                 "cookie": self.headers.get_all("Cookie") or [],
                 "session": self.session_id()}
        entry.update(extra or {})
        if reader is not None:
            entry.update(body_size=reader.size, body_sha256=reader.sha.hexdigest(),
                         body=base64.b64encode(bytes(reader.kept)).decode(),
                         body_complete=reader.size <= KEPT_BODY)
        if parts is not None:
            entry["parts"] = [{"headers": p["headers"], "name": p["name"],
                               "filename": p["filename"], "size": p["size"],
                               "sha256": p["sha256"]} for p in parts]
        with self.server.log_lock:
            self.server.requests.append(entry)

    def send_body(self, status, body, content_type="application/json; charset=utf-8",
                  cookie=None):
        if isinstance(body, (dict, list)):
            body = json.dumps(body, ensure_ascii=False)
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if cookie:
            self.send_header("Set-Cookie", cookie)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def refuse(self):
        self.send_body(401, {"flag": False, "msg": "session required"})

    def signed_in_user(self):
        session = self.session_id()
        user_id = self.server.sessions.user(session) if session else None
        return self.server.store.user(user_id) if user_id else None

    def recorded_user(self):
        # For requests without a body: logs the request and returns its signed-in user, or
        # answers 401 and returns None.
        self.record()
        me = self.signed_in_user()
        if not me:
            self.refuse()
        return me

    def base_url(self):
        host = self.headers.get("Host") or "%s:%d" % self.server.server_address[:2]
        return "http://" + host

    @staticmethod
    def public_user(user):
        return {k: v for k, v in user.items() if k != "password"}

    def do_GET(self):
        self.dispatch()

    def do_HEAD(self):
        self.dispatch()

    def do_POST(self):
        self.dispatch()

    def dispatch(self):
        self.split_path()
        route = self.route
        handler = None
        for prefix, name in self.server.routes:
            if route == prefix or (prefix.endswith("/") and route.startswith(prefix)):
                handler = getattr(self, name)
                break
        if handler is None or (route.startswith("/test/") and not self.server.testing):
            reader = self.body_reader()
            reader.drain()
            self.record(reader)
            self.send_body(404, {"flag": False, "msg": "no such page"})
            return
        try:
            handler()
        except (ConnectionError, BrokenPipeError):
            self.close_connection = True

    # ---- session -------------------------------------------------------------------

    def web_login(self):
        self.record()
        user = self.server.store.find_login(self.query.get("loginName", ""),
                                            self.query.get("password", ""))
        if not user:
            self.send_body(200, {"flag": False, "msg": "用户名或密码错误"})
            return
        session = self.server.sessions.open(user["userId"])
        self.send_body(200, {"flag": True, "msg": "ok", "sessionId": session,
                             "object": self.public_user(user),
                             "imPassword": self.server.store.im_password(user)},
                       cookie="%s=%s; Path=/; HttpOnly" % (SESSION_COOKIE, session))

    def web_logout(self):
        # Recorded once the session is closed: whoever sees the sign-out among the requests
        # finds the session gone.
        session = self.session_id()
        closed = bool(session) and self.server.sessions.close(session)
        self.record()
        if not closed:
            self.refuse()
            return
        self.send_body(200, {"flag": True})

    def client_version(self):
        self.record()
        version = self.server.store.version()
        offer = self.server.offer
        if offer:
            version = dict(version, softVersionPCNO=offer["version"],
                           pcfilePath="%s/oa/client/package/%s" % (
                               self.base_url(), urllib.parse.quote(offer["name"])))
        self.send_body(200, {"msg": "ok", "object": version})

    def client_package(self):
        """The package of --offer-package, at the address the version query announces."""
        self.record()
        offer = self.server.offer
        if not offer or self.route != "/oa/client/package/" + offer["name"]:
            self.send_body(404, {"flag": False, "msg": "no such package"})
            return
        with open(offer["path"], "rb") as src:
            self.stream_file(src.read, os.path.getsize(offer["path"]), offer["name"])

    # ---- users ---------------------------------------------------------------------

    def user_info(self):
        me = self.recorded_user()
        if not me:
            return
        user = self.server.store.user(self.query.get("userId") or me["userId"])
        if not user:
            self.send_body(200, {"flag": False, "msg": "no such user"})
            return
        self.send_body(200, {"flag": True, "object": self.public_user(user)})

    def user_signature(self):
        me = self.recorded_user()
        if not me:
            return
        text = self.query.get("signature", "")
        self.server.store.set_signature(me["userId"], text)
        self.send_body(200, {"flag": True, "signature": text})

    def org_users(self):
        self.record()
        if not self.signed_in_user():
            self.refuse()
            return
        directory = self.server.store.directory()
        users = []
        for user in directory["users"]:
            entry = self.public_user(user)
            entry["node"] = user["orgId"] + "pq" + user["userId"]
            users.append(entry)
        self.send_body(200, {"flag": True, "object": directory["org"], "list": users})

    # ---- messages ------------------------------------------------------------------

    def message_upload(self):
        reader = self.body_reader()
        me = self.signed_in_user()
        match = re.search(r'boundary="?([^";]+)"?', self.headers.get("Content-Type", ""))
        parts = None
        if me and match:
            try:
                parts = parse_multipart(reader, match.group(1).encode("latin-1"),
                                        lambda part: None)
            except MultipartError:
                parts = None
        reader.drain()
        self.record(reader, parts)
        if not me:
            self.refuse()
            return
        if parts is None:
            self.send_body(400, {"flag": False, "msg": "bad form"})
            return
        to = self.query.get("toUserId", "")
        if not self.server.store.user(to):
            self.send_body(200, {"flag": False, "msg": "no such user"})
            return
        message = {"uuid": self.query.get("uuid") or secrets.token_hex(16),
                   "fromUserId": me["userId"], "toUserId": to,
                   "type": self.query.get("type", "text"),
                   "content": self.query.get("content", ""),
                   "sendTime": self.query.get("sendTime") or str(int(time.time()))}
        self.server.store.add_message(message)
        self.send_body(200, {"flag": True, "uuid": message["uuid"]})

    def message_list(self):
        me = self.recorded_user()
        if not me:
            return
        peer = self.query.get("peerUserId", "")
        mine = [m for m in self.server.store.messages()
                if {m["fromUserId"], m["toUserId"]} == {me["userId"], peer}]
        try:
            count = max(1, int(self.query.get("count", "50")))
        except ValueError:
            count = 50
        listed = []
        for message in mine[-count:]:
            entry = dict(message)
            entry["content"] = hex_text(message["content"])
            listed.append(entry)
        self.send_body(200, {"flag": True, "list": listed})

    def conversation_list(self):
        me = self.recorded_user()
        if not me:
            return
        latest = {}
        for message in self.server.store.messages():
            if me["userId"] not in (message["fromUserId"], message["toUserId"]):
                continue
            peer = message["toUserId"] if message["fromUserId"] == me["userId"] \
                else message["fromUserId"]
            latest[peer] = message
        listed = []
        for peer, message in sorted(latest.items(), key=lambda item: item[1]["sendTime"],
                                    reverse=True):
            user = self.server.store.user(peer) or {}
            listed.append({"peerUserId": peer, "peerName": user.get("userName", ""),
                           "node": user.get("orgId", "") + "pq" + peer,
                           "lastType": message["type"],
                           "lastContent": hex_text(message["content"]),
                           "lastSendTime": message["sendTime"]})
        self.send_body(200, {"flag": True, "list": listed})

    def page_data(self):
        me = self.recorded_user()
        if not me:
            return
        self.send_body(200, {"flag": True, "page": self.query.get("page", ""),
                             "object": {"userName": me["userName"], "notices": [],
                                        "todo": []}})

    def apps(self):
        """The OA modules of the client's main window, each marked for a bridged window
        ("bridge") or the tabbed browser ("browser")."""
        if not self.recorded_user():
            return
        self.send_body(200, {"flag": True, "list": [
            {"id": "todo", "name": "待办", "url": "/oa/web/todo", "open": "bridge"},
            {"id": "notice", "name": "公告", "url": "/oa/web/notice", "open": "browser"},
            {"id": "approval", "name": "审批", "url": "/oa/web/approval", "open": "bridge"},
            {"id": "documents", "name": "文档", "url": "/oa/web/documents", "open": "browser"},
            {"id": "groups", "name": "群成员管理", "url": "/oa/pages/groupmembers.html",
             "open": "bridge"},
        ]})

    def web_page(self):
        # The cookie wins over the address, as with the OA system's own servers, which
        # also set the cookie for a session that came in the address.
        cookie_session = self.session_id()
        session = cookie_session or self.query.get(SESSION_COOKIE)
        user_id = self.server.sessions.user(session) if session else None
        self.record(extra={"user": user_id})
        if not user_id:
            self.send_body(401, "<html><body><p>请先登录</p></body></html>",
                           "text/html; charset=utf-8")
            return
        user = self.server.store.user(user_id)
        # The documents module lists a file to download, as the OA system's own does.
        files = ""
        if self.route == "/oa/web/documents":
            files = "<p><a href=\"/oa/pages/download/report.bin?size=1536\">report.bin</a></p>" \
                    "<p><a href=\"/oa/pages/download/minutes.bin?size=400000&cut=200000&end=close\">" \
                    "minutes.bin</a></p>"
        page = "<html><head><meta charset=\"utf-8\"><title>Lumora OA</title></head>" \
               "<body data-user=\"%s\"><h1>Lumora OA</h1><p>%s</p>%s</body></html>" % (
                   user["userId"], user["userName"], files)
        cookie = None if cookie_session else "%s=%s; Path=/; HttpOnly" % (SESSION_COOKIE, session)
        self.send_body(200, page, "text/html; charset=utf-8", cookie=cookie)

    # ---- files ---------------------------------------------------------------------

    def file_upload(self):
        reader = self.body_reader()
        me = self.signed_in_user()
        match = re.search(r'boundary="?([^";]+)"?', self.headers.get("Content-Type", ""))
        if not me or not match:
            reader.drain()
            self.record(reader)
            if not me:
                self.refuse()
            else:
                self.send_body(400, {"status": "error", "msg": "not a multipart form"})
            return
        stored = {}

        class Sink:
            """Writes the file, leaving holes for runs of zero bytes so that the large
            sparse files of the tests stay sparse on the server's disk too."""

            def __init__(self, path):
                self.out = open(path, "wb")

            def write(self, data):
                if data == ZEROS[:len(data)]:
                    self.out.seek(len(data), os.SEEK_CUR)
                else:
                    self.out.write(data)

            def close(self):
                if not self.out.closed:
                    self.out.truncate()
                    self.out.close()

        def open_sink(part):
            if part["filename"] is None or "path" in stored:
                return None
            name = one_file_name(part["filename"]) or "upload.bin"
            stored["token"], stored["path"] = self.server.store.new_upload_path(name)
            stored["name"] = name
            return Sink(stored["path"])

        try:
            parts = parse_multipart(reader, match.group(1).encode("latin-1"), open_sink)
        except MultipartError as error:
            reader.drain()
            self.record(reader)
            if "path" in stored:
                shutil.rmtree(os.path.dirname(stored["path"]), ignore_errors=True)
            self.send_body(400, {"status": "error", "msg": str(error)})
            return
        except (OSError, ValueError):
            # The body ended early or its framing broke: no partial file stays behind, and
            # there is nobody left to answer.
            self.record(reader)
            if "path" in stored:
                shutil.rmtree(os.path.dirname(stored["path"]), ignore_errors=True)
            self.close_connection = True
            return
        self.record(reader, parts)
        if "path" not in stored:
            self.send_body(200, {"status": "error", "msg": "no file part"})
            return
        size = os.path.getsize(stored["path"])
        file_part = next(p for p in parts if p["filename"] is not None)
        answer = {"status": "ok", "file_id": stored["token"], "file_name": stored["name"],
                  "file_size": size, "file_sha256": file_part["sha256"],
                  "file_url": "%s/download/%s/%s" % (
                      self.base_url(), stored["token"], urllib.parse.quote(stored["name"]))}
        kind = self.query.get("type", "")
        extension = stored["name"].rsplit(".", 1)[-1].lower() if "." in stored["name"] else ""
        if kind == "img" or (not kind and extension in PICTURE_EXTENSIONS):
            width, height = picture_size(stored["path"]) or (0, 0)
            answer.update(file_width=width, file_height=height)
        elif kind == "voice" or (not kind and extension in VOICE_EXTENSIONS):
            answer["voice_time"] = voice_seconds(stored["path"])
        self.send_body(200, answer)

    def stream_file(self, src, size, name, cut=None, gate=None, reset=True):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        quoted = urllib.parse.quote(name)
        self.send_header("Content-Disposition", "attachment; filename*=UTF-8''" + quoted)
        self.end_headers()
        if self.command == "HEAD":
            return
        self.wfile.flush()
        if gate:
            self.server.gates.get(gate).wait(120)
        sent = 0
        limit = size if cut is None else min(cut, size)
        while sent < limit:
            data = src(min(CHUNK, limit - sent))
            if not data:
                break
            self.wfile.write(data)
            sent += len(data)
        if sent < size:
            # Give the client time to take the bytes in, then reset the connection rather
            # than close it: a reset arriving with the headers, or a plain close, can pass
            # for a finished body in some clients. reset=False closes it plainly.
            self.close_connection = True
            if not reset:
                return
            time.sleep(0.2)
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                       struct.pack("ii", 1, 0))
            self.connection.close()

    def file_download(self):
        self.record()
        pieces = self.route[len("/download/"):].split("/")
        path = self.server.store.stored_file(*pieces) if len(pieces) == 2 else None
        if not path:
            self.send_body(404, {"flag": False, "msg": "no such file"})
            return
        with open(path, "rb") as src:
            self.stream_file(src.read, os.path.getsize(path), pieces[1])

    # ---- test hooks (only with --testing) ------------------------------------------

    def test_requests(self):
        with self.server.log_lock:
            entries = list(self.server.requests)
            if self.query.get("clear"):
                self.server.requests.clear()
        self.send_body(200, entries)

    def test_reply(self):
        self.body_reader().drain()
        status = int(self.query.get("status", "200"))
        self.send_body(status, self.query.get("body", ""),
                       self.query.get("type", "application/json; charset=utf-8"))

    def test_blob(self):
        """/test/blob/<size>/<name>: <size> bytes of a fixed pattern, byte i being i % 251.
        cut=K resets the connection after K bytes; gate=G holds the body until released."""
        self.record()
        pieces = self.route[len("/test/blob/"):].split("/", 1)
        try:
            size = int(pieces[0])
        except ValueError:
            self.send_body(400, {"flag": False})
            return
        status = int(self.query.get("status", "200"))
        if status != 200:
            self.send_body(status, "<html><body>error %d</body></html>" % status,
                           "text/html")
            return
        offset = [0]

        def source(n):
            start = offset[0] % 251
            offset[0] += n
            return BLOB_PATTERN[start:start + n]

        cut = int(self.query["cut"]) if "cut" in self.query else None
        name = pieces[1] if len(pieces) > 1 else "blob.bin"
        self.stream_file(source, size, name, cut, self.query.get("gate"))

    def test_redirect(self):
        """/test/redirect?to=<url>[&status=<code>]: a redirect (302 unless told) to the URL."""
        self.record()
        self.send_response(int(self.query.get("status", "302")))
        self.send_header("Location", self.query.get("to", "/"))
        self.send_header("Content-Length", "0")
        self.end_headers()

    def test_release(self):
        self.server.gates.release(self.query.get("gate", ""))
        self.send_body(200, {"flag": True})

    def test_session(self):
        """Opens a session for a user id without a password, for tests."""
        user = self.server.store.user(self.query.get("userId", ""))
        if not user:
            self.send_body(404, {"flag": False})
            return
        self.send_body(200, {"flag": True, "sessionId": self.server.sessions.open(
            user["userId"])})


ROUTES = [
    ("/oa/login", "web_login"),
    ("/oa/logout", "web_logout"),
    ("/oa/client/version", "client_version"),
    ("/oa/client/package/", "client_package"),
    ("/oa/user/info", "user_info"),
    ("/oa/user/signature", "user_signature"),
    ("/oa/org/users", "org_users"),
    ("/oa/chat/message", "message_upload"),
    ("/oa/chat/messages", "message_list"),
    ("/oa/chat/conversations", "conversation_list"),
    ("/oa/page/data", "page_data"),
    ("/oa/apps", "apps"),
    ("/oa/web/", "web_page"),
    ("/oa/file/upload", "file_upload"),
    ("/download/", "file_download"),
    ("/test/requests", "test_requests"),
    ("/test/reply", "test_reply"),
    ("/test/blob/", "test_blob"),
    ("/test/redirect", "test_redirect"),
    ("/test/release", "test_release"),
    ("/test/session", "test_session"),
] + webpages.ROUTES


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def handle_error(self, request, client_address):
        # A client that goes away mid-answer (an aborted download) is no server fault.
        if isinstance(sys.exc_info()[1], (ConnectionError, TimeoutError)):
            return
        super().handle_error(request, client_address)


def read_offer(path):
    """The package offered as the newest client: its file, name and version (from
    dpkg-deb); the server does not start with a file that is no Debian package."""
    path = os.path.abspath(path)
    try:
        version = subprocess.run(["dpkg-deb", "-f", path, "Version"], check=True,
                                 capture_output=True, text=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError) as error:
        sys.exit("--offer-package %s: not a readable Debian package (%s)" % (path, error))
    if not version:
        sys.exit("--offer-package %s: the package has no version" % path)
    return {"path": path, "name": os.path.basename(path), "version": version}


def watch_parent(parent):
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


def main():
    parser = argparse.ArgumentParser(description="OA test server")
    parser.add_argument("--data", required=True, help="data folder (created when missing)")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    parser.add_argument("--testing", action="store_true",
                        help="enable the /test/ hooks and the request log")
    parser.add_argument("--verbose", action="store_true", help="log each request's path")
    parser.add_argument("--https-port", type=int, default=None,
                        help="also serve over HTTPS here, with a certificate of its own CA "
                             "(kept in DATA/tls; 0 picks a free port)")
    parser.add_argument("--foreign-port", type=int, default=None,
                        help="also serve a foreign origin here, on --foreign-host (see "
                             "webpages/foreign.py; 0 picks a free port)")
    parser.add_argument("--foreign-host", default="127.0.0.2",
                        help="the foreign origin's address, another host than the OA "
                             "server's so that none of its cookies reach it")
    parser.add_argument("--offer-package", metavar="FILE.deb",
                        default=os.environ.get("LUMORA_OA_OFFER_PACKAGE") or None,
                        help="announce this Debian package as the newest client and serve it "
                             "(default: the LUMORA_OA_OFFER_PACKAGE environment variable)")
    parser.add_argument("--exit-with-parent", action="store_true",
                        help="end when the process that started the server ends")
    parser.add_argument("--print-im-accounts", action="store_true",
                        help="print each user's XMPP node and chat secret, one per line, and exit")
    args = parser.parse_args()
    if args.print_im_accounts:
        store = Store(args.data)
        for user in store.directory()["users"]:
            print(user["orgId"] + "pq" + user["userId"], store.im_password(user))
        return
    if args.exit_with_parent:
        threading.Thread(target=watch_parent, args=(os.getppid(),), daemon=True).start()

    server = Server((args.host, args.port), Handler)
    server.store = Store(args.data)
    server.sessions = Sessions()
    server.gates = Gates()
    server.routes = ROUTES
    server.offer = read_offer(args.offer_package) if args.offer_package else None
    server.testing = args.testing
    server.verbose = args.verbose
    server.requests = []
    server.log_lock = threading.Lock()
    server.foreign_base = None
    if args.foreign_port is not None:
        def setup_foreign(other):
            for name in ("testing", "requests", "log_lock"):
                setattr(other, name, getattr(server, name))
        foreign_port = webpages.start_foreign(Server, args.foreign_host, args.foreign_port,
                                              setup_foreign)
        server.foreign_base = "http://%s:%d" % (args.foreign_host, foreign_port)
        print("foreign %d" % foreign_port, flush=True)
    if args.https_port is not None:
        def setup(other):
            for name in ("store", "sessions", "gates", "routes", "testing", "verbose",
                         "requests", "log_lock", "offer", "foreign_base"):
                setattr(other, name, getattr(server, name))
        https_port = webpages.start_https(Server, Handler, args.host, args.https_port,
                                          os.path.join(args.data, "tls"), setup)
        print("https %d" % https_port, flush=True)
    print("listening %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
