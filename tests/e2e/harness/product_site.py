"""A local https server that stands in for the product origin and the other
sites the product cases need. It only works inside the network namespace of
run_product_suite.sh, whose hosts file sends these names to 127.0.0.1 and
whose system trust is the test CA that signed the server's certificate."""
import json
import os
import ssl
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

from .waiting import wait_until

PRODUCT_HOST = "directory.briscatms.com"
PRODUCT = f"https://{PRODUCT_HOST}"
OTHER_HOST = "elsewhere.example"
AWAY_HOST = "away.example"  # a second outside site, for redirect chains
FRAME_HOST = "frames.example"
SIGN_IN_HOST = "accounts.google.com"
PROBE_PATH = "/directory/manifest.webmanifest"


class Site:
    """Pages by (host, path); every request and every result a page posts to
    /result on its own origin is kept. A page at (host, path) answers the
    method "page" with a body, "redirect" with a location, "attachment" with
    a download (and "cut" with one that breaks off)."""

    def __init__(self):
        self._lock = threading.Lock()
        self._routes: dict[tuple[str, str], tuple[str, str]] = {}
        self._requests: list[tuple[str, str]] = []
        self._results: list[dict] = []
        self._flags: set[str] = set()
        self._server = ThreadingHTTPServer(("127.0.0.1", 443), self._handler())
        self._server.daemon_threads = True
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.environ["BRISCA_E2E_SITE_CERT"], os.environ["BRISCA_E2E_SITE_KEY"])
        self._server.socket = context.wrap_socket(self._server.socket, server_side=True)
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()
        self.page(PRODUCT_HOST, PROBE_PATH, "{}")

    def stop(self):
        self._server.shutdown()
        self._server.server_close()
        self._thread.join(timeout=10)

    def page(self, host: str, path: str, body: str):
        with self._lock:
            self._routes[(host, path)] = ("page", body)

    def redirect(self, host: str, path: str, location: str):
        with self._lock:
            self._routes[(host, path)] = ("redirect", location)

    def attachment(self, host: str, path: str, name: str, body: str, cut_short: bool = False):
        """A download named name; cut short, the connection closes half-way through the body."""
        with self._lock:
            self._routes[(host, path)] = ("cut" if cut_short else "attachment", json.dumps([name, body]))

    def requests(self) -> list[tuple[str, str]]:
        """(host, path with query) of every request so far, in order."""
        with self._lock:
            return list(self._requests)

    def results(self) -> list[dict]:
        with self._lock:
            return list(self._results)

    def wait_for_result(self, step: str, timeout=30.0) -> dict:
        return wait_until(lambda: next((r for r in self.results() if r.get("step") == step), None), timeout,
                          what=f'the page to report "{step}"')

    def requests_to(self, *hosts: str) -> list[tuple[str, str]]:
        return [request for request in self.requests() if request[0] in hosts]

    def wait_for_request(self, host: str, path: str, timeout=30.0):
        wait_until(lambda: (host, path) in self.requests(), timeout, what=f"a request for https://{host}{path}")

    def _answer(self, handler: BaseHTTPRequestHandler):
        host = (handler.headers.get("Host") or "").split(":")[0]
        target = urlsplit(handler.path)
        with self._lock:
            self._requests.append((host, handler.path))
            route = self._routes.get((host, target.path))
        if handler.command == "POST" and target.path == "/result":
            length = min(int(handler.headers.get("Content-Length") or 0), 1 << 16)
            result = json.loads(handler.rfile.read(length) or b"{}")
            with self._lock:
                self._results.append(result)
            return self._send(handler, 204, b"")
        if target.path == "/flag":  # a page waiting for the test: 200 once the flag is set
            with self._lock:
                raised = target.query in self._flags
            return self._send(handler, 200 if raised else 404, b"")
        if route is None:
            return self._send(handler, 404, b"not here")
        kind, value = route
        if kind == "redirect":
            return self._send(handler, 302, b"", {"Location": value})
        if kind in ("attachment", "cut"):
            name, body = json.loads(value)
            headers = {"Content-Type": "application/octet-stream",
                       "Content-Disposition": f'attachment; filename="{name}"'}
            if kind == "cut":
                handler.close_connection = True
                return self._send(handler, 200, body.encode(), headers, sent=len(body) // 2)
            return self._send(handler, 200, body.encode(), headers)
        return self._send(handler, 200, value.encode(), {"Content-Type": "text/html; charset=utf-8"})

    def raise_flag(self, name: str):
        with self._lock:
            self._flags.add(name)

    @staticmethod
    def _send(handler, status: int, body: bytes, headers: dict[str, str] | None = None, sent: int | None = None):
        """sent: how much of the announced body to write before closing."""
        handler.send_response(status)
        for key, value in {"Cache-Control": "no-store", "Content-Length": str(len(body)), **(headers or {})}.items():
            handler.send_header(key, value)
        handler.end_headers()
        handler.wfile.write(body if sent is None else body[:sent])

    def _handler(self):
        site = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                site._answer(self)

            def do_POST(self):
                site._answer(self)

            def log_message(self, *args):
                pass

        return Handler
