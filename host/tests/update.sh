#!/usr/bin/env bash
# Updates end to end, under a virtual display, against an update server on loopback:
#   1. a package whose bytes do not match its signature is refused: the dialog stays open, the
#      running copy keeps its version and the installed executable is untouched;
#   2. a signed package is downloaded, verified, installed over the executable and the app
#      restarts into it: the restarted process answers with the new version, and the installed
#      copy holds exactly the package's files.
# The package is made by the packaging script itself, from the next build, so the files a real
# release carries (SQL, migrations, icon sets) are what this test installs.
# The key pair is made for this run only. The two host builds read the server's address and the
# key from the environment, which the application proper never does (see main.cpp).
# Usage: update.sh <host-current> <host-next> <nerith_update_sign> <nerith_update_pack>
#                  <repo root> <artifacts-dir>
set -euo pipefail

current="$1"
next="$2"
sign_tool="$3"
pack_tool="$4"
root="$5"
artifacts="$6"

if [ -z "${NERITH_UPDATE_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" env NERITH_UPDATE_DISPLAY=1 "$0" "$@"
fi

work="$(mktemp -d /tmp/nerith-host-update-XXXXXX)"
host_pid=""
server_pid=""
cleanup() {
  for pid in "$host_pid" "$server_pid"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$artifacts" "$work/www" "$work/native/host" "$work/native/cloud" "$work/expected"

fail() {
  echo "FAIL: $*" >&2
  echo "--- host stdout ---" >&2
  cat "$work/out" >&2 2>/dev/null || true
  echo "--- host stderr ---" >&2
  tail -n 30 "$work/err" >&2 2>/dev/null || true
  exit 1
}

# An installed copy: <prefix>/bin/nerith-studio with its cloud beside it. The page is pointed
# at a cloud settings file, so neither copy starts a cloud of its own.
prefix="$work/app/usr"
install -D -m 755 "$current" "$prefix/bin/nerith-studio"
printf '#!/bin/sh\necho "cloud of the running release"\n' >"$work/cloud-old"
install -D -m 755 "$work/cloud-old" "$prefix/lib/nerith-studio/nerith-cloud"
cp "$prefix/bin/nerith-studio" "$work/installed-before"
printf '{"url":"http://127.0.0.1:9","anonKey":"anon-update-test"}\n' >"$work/cloud.json"

# The next release's package, made by the packaging script from the next build (with a stand-in
# program as its cloud: the page here never starts one), and a tampered copy of it.
install -m 755 "$next" "$work/native/host/nerith-studio"
install -m 755 /bin/true "$work/native/cloud/nerith-cloud"
ln -s "$pack_tool" "$work/native/host/nerith_update_pack"
package="$("$root/tools/package.sh" --update-only "$root" "$work/native" "$work/pkg")" ||
  fail "the packaging script did not make the update package"
cp "$package" "$work/www/next.tar.gz"
tar -xzf "$package" -C "$work/expected"
cp "$work/www/next.tar.gz" "$work/www/tampered.tar.gz"
printf 'x' >>"$work/www/tampered.tar.gz"

public_key="$("$sign_tool" keygen "$work/secret.key")"
signature="$("$sign_tool" sign "$work/secret.key" "$work/www/next.tar.gz")"

# The update server: static files from www/ on a free loopback port.
python3 - "$work/www" >"$work/server.port" 2>"$work/server.err" <<'PY' &
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
server_pid=$!
for _ in $(seq 1 100); do [ -s "$work/server.port" ] && break; sleep 0.1; done
port="$(head -n 1 "$work/server.port")"
[ -n "$port" ] || fail "the update server did not start"
base="http://127.0.0.1:$port"

manifest() { # manifest <package file>
  python3 - "$1" "$signature" "$base" >"$work/www/manifest.json" <<'PY'
import json, platform, sys
key = {"x86_64": "linux-x86_64", "aarch64": "linux-aarch64"}[platform.machine()]
json.dump({"version": "99.0.0", "notes": "Signed release for the update test.",
           "pub_date": "2026-12-16T00:00:00Z",
           "platforms": {key: {"url": sys.argv[3] + "/" + sys.argv[1], "signature": sys.argv[2]}}},
          sys.stdout)
PY
}

prelude='const report = (pass, detail) => window.webkit.messageHandlers.nerithSelfTest.postMessage({ pass, detail });
const host = window.__NERITH_HOST__;
const until = async (what, test) => {
  for (let i = 0; i < 600; i++) { const v = test(); if (v) return v; await new Promise((r) => setTimeout(r, 50)); }
  throw new Error("timed out waiting for " + what);
};
const updateButton = () => document.querySelector(".update-dialog .modal-button--primary");
// Whether the button was ever seen busy: a refusal can come back faster than any polling.
let sawBusy = false;
new MutationObserver(() => { if (updateButton() && updateButton().disabled) sawBusy = true; })
  .observe(document.documentElement, { subtree: true, attributes: true, childList: true });
const installEnded = () => sawBusy && updateButton() && !updateButton().disabled;'

cat >"$work/refused.js" <<JS
$prelude
(async () => {
  try {
    const button = await until("the update dialog", updateButton);
    const offered = document.querySelector(".update-dialog").textContent;
    if (!offered.includes("99.0.0")) return report(false, "dialog without the new version: " + offered);
    button.click();
    // The tampered package is refused: the button comes back and the dialog stays.
    await until("the install to fail", installEnded);
    const version = await host.invoke("app:version");
    report(version !== "99.0.0", "after the refused package the app runs " + version);
  } catch (e) {
    report(false, "exception: " + e);
  }
})();
JS

cat >"$work/installed.js" <<JS
$prelude
(async () => {
  try {
    const version = await host.invoke("app:version");
    if (version === "99.0.0") return report(true, "restarted into " + version);
    (await until("the update dialog", updateButton)).click();
    // A successful install restarts the app, which runs this script again as the new version.
    await until("the install to fail", installEnded);
    report(false, "the signed package was not installed");
  } catch (e) {
    report(false, "exception: " + e);
  }
})();
JS

run() { # run <script>: the installed copy under test, until its verdict
  : >"$work/out"
  NERITH_HOST_DATA_DIR="$work/data" NERITH_LOCAL_CLOUD_CONFIG="$work/cloud.json" \
    NERITH_TEST_UPDATE_ENDPOINT="$base/manifest.json" NERITH_TEST_UPDATE_PUBKEY="$public_key" \
    NERITH_HOST_SELF_TEST="$1" NERITH_HOST_SELF_TEST_TIMEOUT=90 \
    timeout 200 "$prefix/bin/nerith-studio" >"$work/out" 2>"$work/err" &
  host_pid=$!
  local status=0
  wait "$host_pid" || status=$?
  host_pid=""
  return $status
}

# 1. The tampered package.
manifest tampered.tar.gz
run "$work/refused.js" || fail "the refused update run failed"
grep -q '^self-test: PASS' "$work/out" || fail "no pass from the refused update"
cmp -s "$prefix/bin/nerith-studio" "$work/installed-before" || fail "a refused package changed the executable"
grep -q "running release" "$prefix/lib/nerith-studio/nerith-cloud" || fail "a refused package changed the cloud"
ls -A "$prefix/bin" | grep -qv '^nerith-studio$' && fail "a refused package left files behind: $(ls -A "$prefix/bin")"
echo "refused: $(grep '^self-test:' "$work/out")"

# 2. The signed package, installed and restarted into.
manifest next.tar.gz
run "$work/installed.js" || fail "the update run failed"
grep -q '^self-test: PASS restarted into 99.0.0' "$work/out" || fail "the app did not restart into the new version"
diff -r "$work/expected" "$prefix" >"$work/diff" || fail "the installed copy differs from the package: $(head -n 20 "$work/diff")"
echo "installed: $(grep '^self-test:' "$work/out")"
