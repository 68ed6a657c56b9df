#!/usr/bin/env python3
"""WebKitWebDriver can drive nerith-studio started with --automation: a session opens the
embedded page, a script in it reaches the bridge, and ending the session ends the host.

Usage: automation.py <nerith-studio>   (run under a display, e.g. xvfb-run)"""
import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request


def expected_version():
    """The release's version, kept in package.json alone."""
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    with open(os.path.join(root, "package.json")) as f:
        return json.load(f)["version"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    host = sys.argv[1]
    port = free_port()
    data = tempfile.mkdtemp(prefix="nerith-automation-")
    # A cloud of our own is not what this test is about: the host is told where one would be,
    # so it does not start one.
    cloud = os.path.join(data, "cloud.json")
    with open(cloud, "w") as f:
        json.dump({"url": "http://127.0.0.1:9", "anonKey": "automation"}, f)
    env = dict(os.environ, NERITH_HOST_DATA_DIR=data, NERITH_LOCAL_CLOUD_CONFIG=cloud)
    driver = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def call(method, path, body=None):
        req = urllib.request.Request(
            f"http://127.0.0.1:{port}{path}", method=method,
            data=None if body is None else json.dumps(body).encode(),
            headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(req, timeout=60) as r:
            return json.loads(r.read())["value"]

    try:
        for _ in range(100):
            try:
                call("GET", "/status")
                break
            except OSError:
                time.sleep(0.1)
        session = call("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": host, "args": ["--automation"]}}}})["sessionId"]
        call("POST", f"/session/{session}/url", {"url": "nerith://localhost/index.html"})
        version = call("POST", f"/session/{session}/execute/async", {"args": [], "script":
            "const done = arguments[0];"
            "window.__NERITH_HOST__.invoke('app:version').then(done, (e) => done('error: ' + e.message));"})
        title = call("POST", f"/session/{session}/execute/sync",
                     {"args": [], "script": "return document.title"})
        call("DELETE", f"/session/{session}")
        failures = []
        if version != expected_version():
            failures.append(f"bridge answered {version!r}")
        if title != "Nerith Studio":
            failures.append(f"page title {title!r}")
        if failures:
            print("FAIL: " + "; ".join(failures))
            return 1
        print("automation session drove the host")
        return 0
    finally:
        driver.terminate()
        driver.wait(timeout=10)
        subprocess.run(["rm", "-rf", data], check=False)


if __name__ == "__main__":
    sys.exit(main())
