#!/usr/bin/env python3
"""Serves the pages on localhost as a site should: the right type for each
file (application/wasm above all), the pre-compressed .br or .gz copy where
the browser takes it, hashed names cached for a year and the pages
revalidated, and a Content-Security-Policy that the pages keep to. A bad
request gets its status (400, 414, 505), a connection idle for IDLE seconds
(10) is closed, and at most 64 are served at once (the rest wait their turn).

    scripts/serve-web.py SITE [PORT] [--csp=POLICY] [--idle=SECONDS]
"""
import functools
import http.server
import os
import re
import sys
import threading

CSP = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' data: blob:; "
       "connect-src 'self'; object-src 'none'; base-uri 'none'; frame-ancestors *")
TYPES = {".wasm": "application/wasm", ".data": "application/octet-stream", ".js": "text/javascript",
         ".css": "text/css", ".html": "text/html; charset=utf-8", ".png": "image/png", ".mp4": "video/mp4",
         ".webm": "video/webm", ".gif": "image/gif"}
HASHED = re.compile(r"\.[0-9a-f]{10}\.[a-z]+$")
MOST_AT_ONCE = 64


class Handler(http.server.SimpleHTTPRequestHandler):
    csp = CSP
    timeout = 10  # seconds a connection may sit idle (the socket's timeout)

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        self.plain = path
        accepted = self.headers.get("Accept-Encoding", "")
        self.encoding = None
        for enc, ext in (("br", ".br"), ("gzip", ".gz")):
            if re.search(rf"\b{enc}\b", accepted) and os.path.isfile(path + ext):
                self.encoding = enc
                self.path_to_send = path + ext
                break
        if not self.encoding:
            return super().send_head()
        f = open(self.path_to_send, "rb")
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", self.encoding)
        self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
        self.end_headers()
        return f

    def send_error(self, code, message=None, explain=None):
        # A request refused before its version was known would be answered
        # as HTTP/0.9 (a page without a status): answered as 1.0 instead, so
        # that every client sees the status.
        if self.request_version in ("HTTP/0.9", ""):
            self.request_version = "HTTP/1.0"
        self.close_connection = True
        super().send_error(code, message, explain)

    def guess_type(self, path):
        return TYPES.get(os.path.splitext(path)[1], super().guess_type(path))

    def end_headers(self):
        # A request refused while it was read (send_error from
        # parse_request) has no path yet.
        name = os.path.basename(getattr(self, "plain", getattr(self, "path", "")))
        self.send_header("Cache-Control", "public, max-age=31536000, immutable" if HASHED.search(name) else "no-cache")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("X-Content-Type-Options", "nosniff")
        if self.csp:
            self.send_header("Content-Security-Policy", self.csp)
        super().end_headers()

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    """A thread a connection, but no more than MOST_AT_ONCE of them: the
    next waits in the listening queue until one ends."""
    daemon_threads = True
    request_queue_size = 1024  # connections waiting their turn, not refused

    def __init__(self, *args, **kwargs):
        self.slots = threading.BoundedSemaphore(MOST_AT_ONCE)
        super().__init__(*args, **kwargs)

    def process_request(self, request, client_address):
        self.slots.acquire()
        try:
            super().process_request(request, client_address)
        except BaseException:
            self.slots.release()
            raise

    def process_request_thread(self, request, client_address):
        try:
            super().process_request_thread(request, client_address)
        finally:
            self.slots.release()


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    for a in sys.argv[1:]:
        if a.startswith("--csp="):
            Handler.csp = a[len("--csp="):]
        elif a.startswith("--idle="):
            Handler.timeout = float(a[len("--idle="):])
        elif a.startswith("--"):
            sys.exit(f"serve-web.py: unknown option {a!r}")
    site, port = args[0], int(args[1]) if len(args) > 1 else 8000
    handler = functools.partial(Handler, directory=site)
    with Server(("127.0.0.1", port), handler) as server:
        print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
        server.serve_forever()


if __name__ == "__main__":
    main()
