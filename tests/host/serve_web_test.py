#!/usr/bin/env python3
"""The pages' server as a careless or hostile client meets it: every bad
request gets its status and no traceback, an idle connection is closed, and
500 idle connections hold no more than the server's bound of threads.

    serve_web_test.py SERVE_WEB_PY
"""
import os
import socket
import subprocess
import sys
import tempfile
import time

SERVER = sys.argv[1]
site = tempfile.mkdtemp(prefix="tredici-serve-")
with open(os.path.join(site, "index.html"), "w") as f:
    f.write("<!doctype html><title>t</title>")
server = subprocess.Popen([sys.executable, SERVER, site, "0", "--idle=1"], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)
port = int(server.stdout.readline().strip().rsplit(":", 1)[1].rstrip("/"))
failures = []


def ask(raw, wait=3.0):
    """The first line the server answers `raw` with, or '' if it closes without one."""
    s = socket.create_connection(("127.0.0.1", port))
    s.settimeout(wait)
    s.sendall(raw)
    got = b""
    try:
        while b"\r\n" not in got:
            chunk = s.recv(4096)
            if not chunk:
                break
            got += chunk
    except socket.timeout:
        pass
    s.close()
    return got.split(b"\r\n", 1)[0].decode("latin-1")


def threads():
    with open("/proc/%d/status" % server.pid) as f:
        return next(int(line.split()[1]) for line in f if line.startswith("Threads:"))


try:
    for raw, status in ((b"GET / HTTP/1.1\r\nHost: x\r\n\r\n", "200"), (b"GET / HTTP/9.9\r\n\r\n", "505"),
                        (b"GET\r\n\r\n", "400"), (b"GET / HTTP/1.1 extra words\r\n\r\n", "400"),
                        (b"GET /" + b"a" * 70000 + b" HTTP/1.1\r\n\r\n", "414"),
                        (b"GET /../../etc/passwd HTTP/1.1\r\n\r\n", "404")):
        line = ask(raw)
        if line.split(" ")[1:2] != [status]:
            failures.append("%r...: answered %r, not %s" % (raw[:24], line, status))
    # An idle connection is closed after its second.
    s = socket.create_connection(("127.0.0.1", port))
    s.settimeout(5)
    start = time.time()
    try:
        s.recv(1)
    except socket.timeout:
        pass
    if time.time() - start > 3:
        failures.append("an idle connection was not closed")
    s.close()
    # 500 idle connections: the threads stay bounded, and once they are
    # closed for idling the server answers again.
    idle = [socket.create_connection(("127.0.0.1", port)) for _ in range(500)]
    time.sleep(0.5)
    if threads() > 64 + 4:
        failures.append("500 idle connections hold %d threads" % threads())
    line = ask(b"GET / HTTP/1.1\r\nHost: x\r\n\r\n", wait=30)
    if " 200 " not in line + " ":
        failures.append("after 500 idle connections: %r" % line)
    for c in idle:
        c.close()
finally:
    server.terminate()
    _, errors = server.communicate(timeout=10)
    if "Traceback" in errors:
        failures.append("tracebacks: " + errors[-800:])
    import shutil
    shutil.rmtree(site, ignore_errors=True)

for f in failures:
    print("FAIL:", f)
if failures:
    sys.exit(1)
print("the pages' server: bad requests answered with their status, idle connections closed, threads bounded")
