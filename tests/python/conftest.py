# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

"""Fixtures for the Python module's tests: the module under test, fixture
machines the library is pointed at, and a loopback Prometheus server.

KY_PYTHON_MODULE names the module (kycpuusage for PyQt 6, the default, or
kycpuusage_qt5 for PyQt 5); pytest-qt is set to the matching PyQt here,
before it starts."""

import http.server
import importlib
import json
import os
import threading

import pytest

MODULE = os.environ.get("KY_PYTHON_MODULE", "kycpuusage")
os.environ["PYTEST_QT_API"] = "pyqt5" if MODULE.endswith("_qt5") else "pyqt6"
os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")


@pytest.fixture(scope="session")
def ky():
    return importlib.import_module(MODULE)


@pytest.fixture(scope="session")
def qt():
    """PyQt's QtCore, QtGui and QtWidgets of the module's PyQt, as one
    namespace."""
    pyqt = "PyQt5" if MODULE.endswith("_qt5") else "PyQt6"
    ns = {}
    for name in ("QtCore", "QtGui", "QtWidgets"):
        ns.update(vars(importlib.import_module(f"{pyqt}.{name}")))
    return type("Qt", (), ns)


class Machine:
    """A procfs and sysfs tree with one /proc/stat line per processor.
    Counters are user, nice, system, idle; files are rewritten in place, as
    the kernel's are, since the library may keep them open."""

    def __init__(self, root, ky, cpus):
        self.root, self.ky = root, ky
        self.ticks = [[100, 0, 100, 1000] for _ in range(cpus)]
        self.write("proc/loadavg", "0.50 1.25 2.00 1/100 4242\n")
        self.write("sys/devices/system/cpu/present", "0" if cpus == 1 else f"0-{cpus - 1}")
        self.write_stat()

    @property
    def proc(self):
        return self.root / "proc"

    @property
    def sys(self):
        return self.root / "sys"

    def write(self, relative, content):
        path = self.root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        data = content if isinstance(content, bytes) else content.encode()
        with open(path, "r+b" if path.exists() else "wb") as f:
            f.truncate(0)
            f.write(data)

    def write_stat(self):
        def line(name, t):
            user, nice, system, idle = t
            return f"{name} {user} {nice} {system} {idle} 0 0 0 0 0 0\n"
        total = [sum(c[i] for c in self.ticks) for i in range(4)]
        text = line("cpu ", total) + "".join(line(f"cpu{n}", t) for n, t in enumerate(self.ticks))
        self.write("proc/stat", text + "intr 0\nctxt 0\nbtime 0\nprocesses 1\nprocs_running 1\nprocs_blocked 0\n")

    def run(self, fractions, ticks=1000):
        """One interval in which processor i is busy fractions[i] of its
        ticks, in user time; None leaves its counters as they are."""
        for t, busy in zip(self.ticks, fractions):
            if busy is not None:
                t[0] += round(busy * ticks)
                t[3] += ticks - round(busy * ticks)
        self.write_stat()

    def use(self):
        self.ky.KySetSystemRoots(self.proc, self.sys)


@pytest.fixture
def machine(tmp_path, ky):
    """make(cpus) builds a fixture machine and points the library at it;
    the real machine's roots come back afterwards."""
    def make(cpus):
        m = Machine(tmp_path, ky, cpus)
        m.use()
        return m
    yield make
    ky.KySetSystemRoots(None, None)


def vector_body(machines):
    """The query API's answer of per-processor fractions:
    {machine: [fraction per cpu]}."""
    result = [{"metric": {"cpu": str(c), "instance": name}, "value": [1703260800.5, repr(f)]}
              for name, cpus in machines.items() for c, f in enumerate(cpus)]
    return {"status": "success", "data": {"resultType": "vector", "result": result}}


def matrix_body(machines):
    """The range API's answer: {machine: [[(unix time, fraction), ...] per
    cpu]}."""
    result = [{"metric": {"cpu": str(c), "instance": name},
               "values": [[t, repr(f)] for t, f in points]}
              for name, cpus in machines.items() for c, points in enumerate(cpus)]
    return {"status": "success", "data": {"resultType": "matrix", "result": result}}


class FakePrometheus:
    """Answers /api/v1/query with `answer` and /api/v1/query_range with
    `range_answer` ((status, JSON) each; None is 404), and every other path
    with 404, as an engine without the targets API does. Remembers the
    paths asked."""

    def __init__(self):
        self.answer = (200, vector_body({}))
        self.range_answer = None
        self.paths = []
        fake = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                fake.paths.append(self.path)
                status, body = (404, {})
                if self.path.startswith("/api/v1/query?"):
                    status, body = fake.answer
                elif self.path.startswith("/api/v1/query_range?") and fake.range_answer:
                    status, body = fake.range_answer
                data = json.dumps(body).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            def handle_error(self, request, client_address):
                pass  # a client that hangs up (an abandoned answer) is no fault here

        self.server = Server(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    @property
    def url(self):
        return f"http://127.0.0.1:{self.server.server_address[1]}/"

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join()


@pytest.fixture
def prometheus():
    server = FakePrometheus()
    yield server
    server.stop()
