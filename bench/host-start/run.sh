#!/usr/bin/env bash
# Cold start to the first frame of the sign-in screen, and memory once it is shown: the desktop
# host against a bare WebKitGTK window loading the same built page from disk, in the same run,
# on a virtual display of its own. See README.md.
#   bench/host-start/run.sh   (env: BENCH_ROUNDS=7 BENCH_SETTLE_MS=1000 NERITH_HOST_BIN=... NERITH_UI_DIST=...)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$ROOT"

for tool in xvfb-run dbus-daemon g++ pkg-config; do
  command -v "$tool" >/dev/null ||
    { echo "host-start bench: $tool is missing (./nerith deps installs it)" >&2; exit 2; }
done

# Always a display of our own, so a desktop session or a parallel test cannot weigh on one side.
if [ -z "${NERITH_BENCH_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" env NERITH_BENCH_DISPLAY=1 "$0" "$@"
fi

# And a session bus of our own, as every desktop has one: without it, GTK and GLib in both
# programs would spend their start trying to launch one. Its notices go nowhere.
bus="$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 2>/dev/null)"
DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p <<<"$bus")"
BUS_PID="$(sed -n 2p <<<"$bus")"
export DBUS_SESSION_BUS_ADDRESS
trap 'kill "$BUS_PID" 2>/dev/null || true' EXIT

# The bare window is built with the same compiler and WebKitGTK as the host, optimised alike.
OUT="$ROOT/build/bench-host-start"
SRC="$ROOT/bench/host-start/bare/window.cpp"
mkdir -p "$OUT"
if [ ! -x "$OUT/window" ] || [ "$SRC" -nt "$OUT/window" ]; then
  # shellcheck disable=SC2046
  g++ -std=c++20 -O2 -g -Wall -Wextra "$SRC" -o "$OUT/window.tmp" $(pkg-config --cflags --libs webkit2gtk-4.1)
  mv "$OUT/window.tmp" "$OUT/window"
fi
export BENCH_BARE_WINDOW="$OUT/window"
npx tsx bench/host-start/bench.ts "$@"
