#!/usr/bin/env python3
"""A local stand-in for the account and download service, for tests and benchmarks.

Serves the three endpoints under /rest from a JSON fixture on 127.0.0.1:
  POST /rest/vendrix/v1/tokens                          sign-in (form fields email, password)
  GET  /rest/downloader/1.0/products                    the signed-in account's products
  GET  /rest/downloader/1.0/download/<serial>/<id>      a package file, with Range support
  GET  /files/<name>                                    a plain file (product pictures): the fixture's
                                                        "files" maps the name (URL-decoded) to a path

Usage: account_service.py [fixture.json] [--tls FOLDER [--tls-name NAME]]. Listens on a free port, prints it as the
first line of stdout and exits when stdin closes. Standard library only (with --tls, the openssl
program makes a self-signed certificate for localhost and 127.0.0.1 as FOLDER/cert.pem with its key
FOLDER/key.pem, and the service speaks https).

Package answers carry an ETag (a package's "etag" in the fixture, else one made from the file's
size and time) and Last-Modified, and honour "If-Range": a ranged request whose validator no
longer matches gets the whole file.

Control endpoints (outside /rest), all JSON:
  POST /control/fixture   replace the fixture
  POST /control/hook      add a hook for one path (see Hook below); "times" limits how often it applies
  POST /control/release   let every stalled answer go on
  POST /control/reset     drop hooks and the request log, release stalls
  GET  /control/log       the requests so far: method, path, headers, body (latin-1), multipart parts
  POST /echo              answers with the raw request body and its content type
"""

import email.parser
import email.policy
import email.utils
import json
import os
import socket
import ssl
import subprocess
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

STALL_LIMIT_SECONDS = 120  # a stalled answer goes on by itself after this long

state_lock = threading.Lock()
fixture = {"accounts": [], "products": [], "packages": {}}
hooks = []
request_log = []
# Every release counts up; an answer stalls only until a release later than its request's
# arrival, so a release that comes while the answer is still on its way to the stall is not lost.
release_lock = threading.Condition()
release_count = 0


class Hook:
    """What to do differently for requests of one path."""

    def __init__(self, spec):
        self.path = spec["path"]
        self.status = spec.get("status")
        self.reason = spec.get("reason")            # None: the standard phrase; "": none at all
        self.content_type = spec.get("contentType")
        self.body = spec.get("body")
        self.stall_before_headers = spec.get("stallBeforeHeaders", False)
        self.stall_after_bytes = spec.get("stallAfterBytes")
        self.drop_after_bytes = spec.get("dropAfterBytes")
        self.ignore_range = spec.get("ignoreRange", False)
        self.range_answer = spec.get("rangeAnswer")  # 206 (default behaviour) or 416
        self.no_validators = spec.get("noValidators", False)  # a package answer without ETag and Last-Modified
        self.chunked = spec.get("chunked", False)  # a package body in chunks instead of with a Content-Length
        self.times = spec.get("times")


def take_hook(path):
    with state_lock:
        for hook in hooks:
            if hook.path == path:
                if hook.times is not None:
                    hook.times -= 1
                    if hook.times <= 0:
                        hooks.remove(hook)
                return hook
    return None


def releases_so_far():
    with release_lock:
        return release_count


def release_stalls():
    global release_count
    with release_lock:
        release_count += 1
        release_lock.notify_all()


def stall(arrived_after):
    with release_lock:
        release_lock.wait_for(lambda: release_count > arrived_after, STALL_LIMIT_SECONDS)


def parse_multipart(content_type, body):
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body)
    parts = []
    for part in message.iter_parts():
        parts.append({
            "name": part.get_param("name", header="content-disposition"),
            "filename": part.get_filename(),
            "contentType": part.get("Content-Type"),
            "data": part.get_payload(decode=True).decode("latin-1"),
        })
    return parts


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "AccountService"
    sys_version = ""

    def log_message(self, format, *args):
        pass

    def setup(self):
        if isinstance(self.request, ssl.SSLSocket):
            self.request.do_handshake()
        super().setup()

    # ------------------------------------------------------------------ plumbing
    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def start(self, status, reason, headers):
        phrase = self.responses.get(status, ("",))[0] if reason is None else reason
        self.wfile.write(("HTTP/1.1 %d %s\r\n" % (status, phrase)).encode("latin-1"))
        for name, value in headers:
            self.wfile.write(("%s: %s\r\n" % (name, value)).encode("latin-1"))
        self.wfile.write(b"\r\n")

    def answer(self, status, body, content_type="application/json", hook=None, extra=()):
        if isinstance(body, (dict, list)):
            body = json.dumps(body)
        if isinstance(body, str):
            body = body.encode("utf-8")
        reason = None
        if hook is not None:
            if hook.stall_before_headers:
                stall(self.arrived_after)
            if hook.status is not None:
                status = hook.status
            if hook.body is not None:
                body = hook.body.encode("utf-8")
            if hook.content_type is not None:
                content_type = hook.content_type
            reason = hook.reason
        headers = [("Content-Length", str(len(body)))]
        if content_type:
            headers.append(("Content-Type", content_type))
        headers.extend(extra)
        self.start(status, reason, headers)
        self.send_bytes(body, hook)

    def send_bytes(self, body, hook):
        """Sends the body, stalling or dropping after the hook's byte counts."""
        cut = self.cut_point(hook, len(body))
        self.wfile.write(body[:cut])
        self.finish_body(hook, cut, len(body), lambda start, end: self.wfile.write(body[start:end]))

    def send_chunked(self, body, hook):
        """Sends the body in chunks of 65000 bytes (with an extension on the first), stalling or
        dropping after the hook's byte counts; a dropped body lacks its last chunk."""
        def send(begin, end):
            for at in range(begin, end, 65000):
                piece = body[at:min(at + 65000, end)]
                extension = ";note=first" if at == 0 else ""
                self.wfile.write(b"%x%s\r\n" % (len(piece), extension.encode("latin-1")) + piece + b"\r\n")
        cut = self.cut_point(hook, len(body))
        send(0, cut)
        self.wfile.flush()
        if hook.drop_after_bytes is not None and cut < len(body):
            self.drop()
            return
        if hook.stall_after_bytes is not None and cut < len(body):
            stall(self.arrived_after)
        send(cut, len(body))
        self.wfile.write(b"0\r\nTrailer-Note: end\r\n\r\n")

    def cut_point(self, hook, length):
        if hook is None:
            return length
        for limit in (hook.drop_after_bytes, hook.stall_after_bytes):
            if limit is not None:
                return min(limit, length)
        return length

    def finish_body(self, hook, sent, length, send_range):
        if hook is not None and hook.drop_after_bytes is not None and sent < length:
            self.drop()
            return
        if hook is not None and hook.stall_after_bytes is not None and sent < length:
            stall(self.arrived_after)
        if sent < length:
            send_range(sent, length)

    def drop(self):
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def record(self, body):
        entry = {
            "method": self.command,
            "path": self.path,
            "headers": [[name, value] for name, value in self.headers.items()],
            "body": body.decode("latin-1"),
        }
        content_type = self.headers.get("Content-Type") or ""
        if content_type.startswith("multipart/"):
            try:
                entry["multipart"] = parse_multipart(content_type, body)
            except Exception as error:  # report, do not fail the request
                entry["multipartError"] = str(error)
        with state_lock:
            request_log.append(entry)

    def account_for_keys(self):
        key = self.headers.get("M-Api-Key")
        token = self.headers.get("M-Api-Token")
        with state_lock:
            for account in fixture.get("accounts", []):
                if account.get("api_key") == key and account.get("token") == token and key:
                    return account
        return None

    # ------------------------------------------------------------------ requests
    def do_GET(self):
        self.handle_request()

    def do_POST(self):
        self.handle_request()

    def handle_request(self):
        body = self.read_body()
        path = self.path.split("?", 1)[0]

        if path.startswith("/control/"):
            self.control(path, body)
            return

        self.arrived_after = releases_so_far()
        self.record(body)
        hook = take_hook(path)

        if path.endswith("/echo"):
            self.answer(200, body, self.headers.get("Content-Type") or "", hook)
        elif path == "/rest/vendrix/v1/tokens" and self.command == "POST":
            self.sign_in(body, hook)
        elif path == "/rest/downloader/1.0/products" and self.command == "GET":
            self.products(hook)
        elif path.startswith("/rest/downloader/1.0/download/") and self.command == "GET":
            self.download(path, hook)
        elif path.startswith("/files/") and self.command == "GET":
            self.serve_file(path, hook)
        else:
            self.answer(404, {"meta": {"status": 404, "message": "Not found"}}, hook=hook)

    def sign_in(self, body, hook):
        from urllib.parse import parse_qs
        form = parse_qs(body.decode("utf-8"), keep_blank_values=True)
        email_address = form.get("email", [""])[0]
        password = form.get("password", [""])[0]
        with state_lock:
            account = next((a for a in fixture.get("accounts", [])
                            if a.get("email") == email_address and a.get("password") == password), None)
        if account is None:
            self.answer(401, {"meta": {"status": 401, "message": "Invalid email or password"}}, hook=hook)
            return
        self.answer(200, {"meta": {"count": 1, "status": 200},
                          "data": [{"api_key": account["api_key"], "token": account["token"]}]}, hook=hook)

    def products(self, hook):
        if self.account_for_keys() is None and (hook is None or hook.status is None):
            self.answer(401, {"meta": {"status": 401, "message": "Customer not found"}}, hook=hook)
            return
        with state_lock:
            products = fixture.get("products", [])
        self.answer(200, {"meta": {"count": len(products), "status": 200}, "data": products}, hook=hook)

    def download(self, path, hook):
        package_id = path.rsplit("/", 1)[-1]
        with state_lock:
            package = fixture.get("packages", {}).get(package_id)
        if hook is not None and hook.status is not None:
            self.answer(hook.status, hook.body or "", hook.content_type or "application/json", hook)
            return
        if self.account_for_keys() is None:
            self.answer(401, {"meta": {"status": 401, "message": "Customer not found"}})
            return
        if package is None or not os.path.isfile(package["file"]):
            self.answer(404, {"meta": {"status": 404, "message": "Not found"}})
            return

        info = os.stat(package["file"])
        size = info.st_size
        etag = package.get("etag") or '"%x-%x"' % (size, info.st_mtime_ns)
        last_modified = email.utils.formatdate(info.st_mtime, usegmt=True)
        start = 0
        status = 200
        requested = self.headers.get("Range")
        validator = self.headers.get("If-Range")
        answer_416 = hook is not None and hook.range_answer == 416  # for any ranged request, validator or not
        if requested and validator is not None and validator not in (etag, last_modified) and not answer_416:
            requested = None  # the file changed since the partial copy was made: all of it
        if requested and not (hook is not None and hook.ignore_range):
            try:
                start = int(requested.split("=", 1)[1].split("-", 1)[0])
            except (IndexError, ValueError):
                start = 0
            if start >= size or answer_416:
                self.answer(416, b"", "", None, [("Content-Range", "bytes */%d" % size)])
                return
            status = 206

        chunked = hook is not None and hook.chunked
        headers = [("Transfer-Encoding", "chunked") if chunked else ("Content-Length", str(size - start)),
                   ("Content-Type", "application/octet-stream"),
                   ("Content-Disposition", 'attachment; filename="%s"' % package.get("filename", package_id))]
        if not (hook is not None and hook.no_validators):
            headers += [("ETag", etag), ("Last-Modified", last_modified)]
        if status == 206:
            headers.append(("Content-Range", "bytes %d-%d/%d" % (start, size - 1, size)))

        if hook is not None and hook.stall_before_headers:
            stall(self.arrived_after)
        self.start(status, None, headers)
        length = size - start
        if chunked:
            with open(package["file"], "rb") as source:
                source.seek(start)
                self.send_chunked(source.read(length), hook)
            return
        with open(package["file"], "rb") as source:
            cut = self.cut_point(hook, length)
            if cut > 0:
                self.connection.sendfile(source, start, cut)
            self.finish_body(hook, cut, length,
                             lambda begin, end: self.connection.sendfile(source, start + begin, end - begin))

    def serve_file(self, path, hook):
        from urllib.parse import unquote
        name = unquote(path[len("/files/"):])
        with state_lock:
            source = fixture.get("files", {}).get(name)
        if source is None or not os.path.isfile(source):
            self.answer(404, {"meta": {"status": 404, "message": "Not found"}}, hook=hook)
            return
        with open(source, "rb") as data:
            self.answer(200, data.read(), "application/octet-stream", hook)

    def control(self, path, body):
        global fixture
        if path == "/control/log":
            with state_lock:
                self.answer(200, list(request_log))
            return
        if path == "/control/fixture":
            with state_lock:
                fixture = json.loads(body)
        elif path == "/control/hook":
            with state_lock:
                hooks.append(Hook(json.loads(body)))
        elif path == "/control/release":
            release_stalls()
        elif path == "/control/reset":
            with state_lock:
                hooks.clear()
                request_log.clear()
            release_stalls()
        else:
            self.answer(404, {"error": "unknown control " + path})
            return
        self.answer(200, {"ok": True})


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # Clients that hang up (dropped or cancelled downloads) are part of the tests.
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


def make_certificate(folder, name):
    """A self-signed certificate for the name (localhost: also 127.0.0.1), valid for two days."""
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    names = "DNS:%s" % name + (",IP:127.0.0.1" if name == "localhost" else "")
    if not (os.path.isfile(cert) and os.path.isfile(key)):
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-keyout", key, "-out", cert, "-subj", "/CN=" + name,
                        "-addext", "subjectAltName=" + names],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def main():
    global fixture
    arguments = sys.argv[1:]
    tls_folder = None
    if "--tls" in arguments:
        at = arguments.index("--tls")
        tls_folder = arguments[at + 1]
        del arguments[at:at + 2]
    tls_name = "localhost"
    if "--tls-name" in arguments:
        at = arguments.index("--tls-name")
        tls_name = arguments[at + 1]
        del arguments[at:at + 2]
    if arguments:
        with open(arguments[0], "r", encoding="utf-8") as source:
            fixture = json.load(source)

    server = Server(("127.0.0.1", 0), Handler)
    if tls_folder is not None:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*make_certificate(tls_folder, tls_name))
        # The handshake runs in the request's own thread, so a client that never finishes it
        # holds up nobody else.
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)

    sys.stdin.read()  # returns when the parent closes our stdin
    sys.stdout.flush()
    os._exit(0)  # stalled or sending threads end with the process


if __name__ == "__main__":
    main()
