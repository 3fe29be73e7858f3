"""A small HTTP(S) server for the extension host's tests.

Prints its port on the first line of standard output, then serves:
  /status/404  404 with the body "nope"
  /bytes       200 with a body that is not valid UTF-8
  /headers     200 with the request's headers as a JSON object
  /ftp         302 to an ftp URL
  /hop         302 to /bytes
  /echo        200 with the method and the body of the request
  /endless     200 with a body that never ends
  /trickle     200 with a long body sent a byte every tenth of a second
"""
import http.server
import json
import ssl
import sys
import time


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def serve(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        if self.path == "/status/404":
            self.reply(404, b"nope", [("X-Kind", "missing")])
        elif self.path == "/bytes":
            self.reply(200, b"a\xffb")
        elif self.path == "/headers":
            self.reply(200, json.dumps({k.lower(): v for k, v in self.headers.items()}).encode())
        elif self.path == "/ftp":
            self.reply(302, b"", [("Location", "ftp://127.0.0.1/x")])
        elif self.path == "/hop":
            self.reply(302, b"", [("Location", "/bytes")])
        elif self.path == "/echo":
            self.reply(200, self.command.encode() + b" " + body)
        elif self.path == "/endless":
            self.send_response(200)
            self.end_headers()
            chunk = b"x" * 65536
            try:
                while True:
                    self.wfile.write(chunk)
            except OSError:
                pass
        elif self.path == "/trickle":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            try:
                while True:
                    self.wfile.write(b"x")
                    self.wfile.flush()
                    time.sleep(0.1)
            except OSError:
                pass
        else:
            self.reply(500, b"unknown")

    do_GET = do_POST = do_PUT = serve


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
if len(sys.argv) == 3:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[1], sys.argv[2])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
