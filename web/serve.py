#!/usr/bin/python3
"""Serves a built page (build-web/) as a host that serves compressed copies does: a file
asked for by a browser that accepts brotli or gzip is sent from its FILE.br or FILE.gz beside it
(scripts/web writes them for the code and the packages' scripts) with Content-Encoding, and
WebAssembly as application/wasm, so that the page compiles its code as it streams in.

    serve.py DIR PORT [--link BYTES_A_SECOND --latency MS]

--link and --latency stand in for a slow phone network: every answer shares one link of so many
bytes a second and waits so long before it starts (the browser test's throttled server).
Only the loopback address is served.
"""
import http.server
import os
import socketserver
import sys
import threading
import time

ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


class Link:
    """One shared link: each chunk sent waits for its share of the bytes a second."""

    def __init__(self, rate):
        self.rate = rate
        self.lock = threading.Lock()
        self.free_at = 0.0

    def send(self, size):
        with self.lock:
            now = time.monotonic()
            start = max(now, self.free_at)
            self.free_at = start + size / self.rate
            wait = self.free_at - now
        time.sleep(wait)


class ToyHandler(http.server.SimpleHTTPRequestHandler):
    link = None      # a Link, or None: as fast as it goes
    latency = 0.0    # seconds before each answer
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".data": "application/octet-stream",
                      ".webmanifest": "application/manifest+json"}

    def send_head(self):
        if self.latency:
            time.sleep(self.latency)
        path = self.translate_path(self.path)
        accepted = self.headers.get("Accept-Encoding", "")
        if os.path.isfile(path):
            for name, suffix in ENCODINGS:
                if name in accepted and os.path.isfile(path + suffix):
                    return self.send_encoded(path, path + suffix, name)
        return super().send_head()

    def send_encoded(self, path, encoded, name):
        try:
            f = open(encoded, "rb")
        except OSError:
            return super().send_head()
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", name)
        self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Last-Modified", self.date_time_string(int(os.stat(path).st_mtime)))
        self.end_headers()
        return f

    def copyfile(self, source, outputfile):
        if self.link is None:
            return super().copyfile(source, outputfile)
        while True:
            chunk = source.read(8192)
            if not chunk:
                return None
            self.link.send(len(chunk))
            outputfile.write(chunk)

    def log_message(self, *args):
        pass


def serve(directory, port, link=None, latency=0.0):
    handler = type("Handler", (ToyHandler,), {"link": link, "latency": latency})

    def make(*args, **kwargs):
        return handler(*args, directory=directory, **kwargs)

    server = socketserver.ThreadingTCPServer(("127.0.0.1", port), make)
    server.daemon_threads = True
    return server


def main():
    args = sys.argv[1:]
    if len(args) < 2:
        sys.exit(__doc__)
    directory, port = args[0], int(args[1])
    link = latency = None
    rest = args[2:]
    while rest:
        if rest[0] == "--link" and len(rest) > 1:
            link = Link(float(rest[1]))
        elif rest[0] == "--latency" and len(rest) > 1:
            latency = float(rest[1]) / 1000
        else:
            sys.exit(__doc__)
        rest = rest[2:]
    server = serve(directory, port, link, latency or 0.0)
    print(f"serving {directory} on http://127.0.0.1:{server.server_address[1]}/ (Ctrl-C stops)",
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
