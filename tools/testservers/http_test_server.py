#!/usr/bin/env python3
"""A small HTTP server on 127.0.0.1 for the download tests.

It listens on a free port, writes that port and the port of a stalled listener (one
line, "<http port> <stalled port>") to --port-file or standard output, and runs until its standard input reaches end of file, so the test that
started it stops it by closing the pipe (and it never outlives a crashed test).

Paths:
  /hello         200, a fixed text
  /missing       404 with an error page
  /slow?s=N      waits N seconds (default 3) before answering 200
  /auth          200, "Authorization: <header>" or "Authorization: none"
  /echo          (POST) 200, "Content-Type: <type>" line, then the request body
  /big?bytes=N   200 with N bytes of 'x'
  /bytes         200, the bytes 0x00-0xFF in order
  /unsized?bytes=N  200 with N bytes of 'y', no length given (ends by closing)
  /record        (POST) keeps the body; GET /recorded gives it back (404 before)
  /public/motd.txt  200 with the bytes of the file motd.txt beside the port file, 404
                 while there is none

The stalled listener never accepts and its queue is kept full, so a connect to it
neither succeeds nor fails until the client gives up: for connect time-outs.
"""

import argparse
import os
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse

HELLO = b"Hello from the test server\n"
recorded = {}
site_folder = "."
recorded_lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):  # keep test output quiet
        pass

    def reply(self, status, body, content_type="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def query(self):
        return parse_qs(urlparse(self.path).query)

    def do_GET(self):
        path = urlparse(self.path).path
        if path == "/hello":
            self.reply(200, HELLO)
        elif path == "/missing":
            self.reply(404, b"<html>Not here</html>", "text/html")
        elif path == "/slow":
            seconds = float(self.query().get("s", ["3"])[0])
            time.sleep(seconds)
            self.reply(200, b"finally\n")
        elif path == "/auth":
            header = self.headers.get("Authorization")
            self.reply(200, ("Authorization: " + (header if header is not None else "none")).encode("latin-1"))
        elif path == "/big":
            count = int(self.query().get("bytes", ["1024"])[0])
            self.reply(200, b"x" * count)
        elif path == "/bytes":
            self.reply(200, bytes(range(256)), "application/octet-stream")
        elif path == "/unsized":
            count = int(self.query().get("bytes", ["1024"])[0])
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            for start in range(0, count, 4096):
                self.wfile.write(b"y" * min(4096, count - start))
        elif path == "/public/motd.txt":
            try:
                with open(os.path.join(site_folder, "motd.txt"), "rb") as page:
                    self.reply(200, page.read())
            except OSError:
                self.reply(404, b"<html>No news</html>", "text/html")
        elif path == "/recorded":
            with recorded_lock:
                body = recorded.get("body")
            if body is None:
                self.reply(404, b"nothing recorded")
            else:
                self.reply(200, body)
        else:
            self.reply(404, b"unknown path")

    def do_POST(self):
        path = urlparse(self.path).path
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length > 0 else b""
        if path == "/echo":
            content_type = self.headers.get("Content-Type", "none")
            self.reply(200, ("Content-Type: " + content_type + "\n").encode("latin-1") + body)
        elif path in ("/record", "/client/record-patching-metrics"):
            with recorded_lock:
                recorded["body"] = body
            self.reply(200, b"recorded")
        elif path == "/auth":
            header = self.headers.get("Authorization")
            self.reply(200, ("Authorization: " + (header if header is not None else "none")).encode("latin-1"))
        else:
            self.reply(404, b"unknown path")


class Server(ThreadingHTTPServer):
    daemon_threads = True
    block_on_close = False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file")
    args = parser.parse_args()
    global site_folder
    if args.port_file:
        site_folder = os.path.dirname(os.path.abspath(args.port_file))

    server = Server(("127.0.0.1", 0), Handler)
    port = server.server_address[1]

    stalled = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    stalled.bind(("127.0.0.1", 0))
    stalled.listen(0)
    stalled_port = stalled.getsockname()[1]
    filler = socket.create_connection(("127.0.0.1", stalled_port))  # fills the queue

    line = "%d %d\n" % (port, stalled_port)
    if args.port_file:
        temporary = args.port_file + ".tmp"
        with open(temporary, "w") as out:
            out.write(line)
        os.replace(temporary, args.port_file)  # the reader never sees half a line
    else:
        print(line, end="", flush=True)

    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()  # until the starting test closes the pipe
    server.shutdown()
    os._exit(0)  # don't wait for a handler still sleeping in /slow


if __name__ == "__main__":
    main()
