#!/usr/bin/env bash
# Smoke test of the real nerith-studio under a virtual display:
#   1. the embedded page loads, the bridge answers a granted call and refuses an ungranted one,
#      bad arguments come back as errors, the local cloud script carries its config; a
#      screenshot of the window is kept; the favicon and the logos are served as images, and
#      the window carries the brand icon (kept as an image too), and after the page picks a
#      logo variant the icon the X server holds is that variant's;
#   2. a second launch on the same data folder reads what the first stored in localStorage;
#   3. a page that reports failure makes the host exit non-zero (the verdict is not decorative).
# Usage: smoke.sh <nerith-studio> <artifacts-dir>
set -euo pipefail

host="$1"
artifacts="$2"
# The release's version is package.json's; the host must answer with the same.
version="$(sed -n 's/^  "version": "\(.*\)",$/\1/p' "$(dirname "$0")/../../package.json")"

if [ -z "${NERITH_SMOKE_DISPLAY:-}" ]; then
  # Always our own display, so a developer's session or a parallel test cannot interfere.
  exec xvfb-run -a -s "-screen 0 1280x800x24" env NERITH_SMOKE_DISPLAY=1 "$0" "$@"
fi

work="$(mktemp -d /tmp/nerith-host-smoke-XXXXXX)"
host_pid=""
cleanup() {
  if [ -n "$host_pid" ] && kill -0 "$host_pid" 2>/dev/null; then kill "$host_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$artifacts"
token="smoke-$RANDOM-$RANDOM"
printf '{"url":"http://127.0.0.1:54321","anonKey":"anon-%s","serviceRoleKey":"must-not-leak"}\n' "$token" \
  >"$work/cloud.json"

# Shared by every page script: report({pass, detail}) ends the run with that verdict.
prelude='const report = (pass, detail) => window.webkit.messageHandlers.nerithSelfTest.postMessage({ pass, detail });
const failures = [];
const expect = (ok, what) => { if (!ok) failures.push(what); };
const errorOf = (p) => p.then(() => "resolved", (e) => e.message);
// The viewport of the page once it reaches the given size, or whatever it is after two seconds.
const viewport = async (w, h) => {
  for (let i = 0; i < 40 && (window.innerWidth !== w || window.innerHeight !== h); i++)
    await new Promise((r) => setTimeout(r, 50));
  return window.innerWidth + "x" + window.innerHeight;
};
const rendered = () => new Promise((resolve) => {
  const root = document.getElementById("root");
  if (!root) return resolve(false);
  if (root.childElementCount > 0) return resolve(true);
  new MutationObserver((_, obs) => { obs.disconnect(); resolve(true); }).observe(root, { childList: true });
});'

cat >"$work/bridge.js" <<JS
$prelude
(async () => {
  try {
    const host = window.__NERITH_HOST__;
    expect(typeof host === "object" && typeof host.invoke === "function", "bridge object present");
    expect(document.title === "Nerith Studio", "page title: " + document.title);
    expect(location.href.startsWith("nerith://localhost/"), "origin: " + location.href);
    const version = await host.invoke("app:version");
    expect(version === "$version", "granted call answered: " + version);
    const size = await host.invoke("window:inner_size");
    expect(size.width > 0 && size.height > 0, "window size: " + JSON.stringify(size));
    // Window sizes are the page's: the menu bar inside the window takes nothing from them.
    const opened = await viewport(800, 600);
    expect(opened === "800x600", "page viewport at start: " + opened);
    expect(await errorOf(host.invoke("window:minimize")) === "operation not permitted: window:minimize",
      "ungranted call refused");
    expect(await errorOf(host.invoke("window:set_size", { width: "wide", height: 600 })) ===
      "argument 'width' must be a number", "bad argument named");
    expect(await errorOf(host.invoke("set_app_icon_variant", { variant: 7 })) ===
      "argument 'variant' must be text or null", "icon variant of the wrong type refused");
    // The window icon is read back from the X server below: it must be the inverted logo.
    const icon_answer = await errorOf(host.invoke("set_app_icon_variant", { variant: " Invertido " }));
    expect(icon_answer === "resolved", "icon variant applied: " + icon_answer);
    const outside = await errorOf(host.invoke("fs:write_file", { path: "/etc/nerith-smoke", contents: [1] }));
    expect(outside.startsWith("path outside the allowed folders"), "write outside the scope refused: " + outside);
    // What an embedded frame could do: post to the channel without the page's token.
    expect(await errorOf(window.webkit.messageHandlers.nerithHost.postMessage({ cmd: "app:version", args: "" })) ===
      "host calls are only accepted from the application", "call without the bridge token refused");
    const big = "x".repeat(2 * 1024 * 1024);
    expect((await errorOf(host.invoke("window:title", { pad: big }))).includes("too large"), "oversized call refused");
    expect(await host.invoke("window:title") === "Nerith Studio", "host still answers after refusals");
    const cloud = window.__NERITH_LOCAL_CLOUD__;
    expect(cloud && cloud.anonKey === "anon-$token" && !("serviceRoleKey" in cloud), "local cloud config: " + JSON.stringify(cloud));
    // Unknown paths get the page, so an image missing from the build would come back as HTML.
    const icon = document.querySelector('link[rel="icon"]');
    expect(icon && new URL(icon.href).pathname === "/favicon.png", "favicon link: " + (icon && icon.href));
    for (const path of ["/favicon.png", "/nerith-logo-normal.png", "/nerith-logo-carbon.png",
                        "/nerith-logo-invertido.png", "/nerith-logo-marmol.png"]) {
      const res = await fetch(path);
      const type = res.headers.get("content-type");
      expect(res.ok && type === "image/png", path + " served as " + type);
      const img = new Image();
      img.src = path;
      const decoded = await img.decode().then(() => img.naturalWidth > 0, () => false);
      expect(decoded, path + " decodes as an image");
    }
    const route = await fetch("/project/42");
    expect(route.ok && (await route.text()).includes('id="root"'), "interface route answered with the page");
    // A new-window link is taken from the page: the window stays on the application.
    const a = document.createElement("a");
    a.href = "https://nerith.invalid/"; a.target = "_blank"; a.textContent = "out";
    document.body.appendChild(a);
    let prevented = false;
    document.addEventListener("click", (ev) => { prevented = ev.defaultPrevented; });
    a.click();
    a.remove();
    expect(prevented, "new-window link handed to the system");
    await host.invoke("app:name");
    expect(location.href.startsWith("nerith://localhost/"), "window did not navigate");
    // Sizing is in logical pixels; the "resized" event reports physical ones.
    const scale = await host.invoke("window:scale_factor");
    const resized = new Promise((resolve) => {
      const stop = host.listen("resized", (s) => { if (s.width === 900 * scale) { stop(); resolve(s); } });
    });
    await host.invoke("window:set_size", { width: 900, height: 640 });
    const after = await resized;
    expect(after.height === 640 * scale, "resized event: " + JSON.stringify(after));
    const inner = await host.invoke("window:inner_size");
    expect(inner.width === 900 * scale && inner.height === 640 * scale, "inner size after set_size: " + JSON.stringify(inner));
    const sized = await viewport(900, 640);
    expect(sized === "900x640", "page viewport after set_size: " + sized);
    // Let the page lay out and paint at the new size before the screenshot.
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    localStorage.setItem("nerith-smoke", "$token");
    expect(await rendered(), "interface rendered into #root");
    report(failures.length === 0, failures.length ? failures.join("; ") : "bridge, refusals and page ok");
  } catch (e) {
    report(false, "exception: " + e);
  }
})();
JS

cat >"$work/storage.js" <<JS
$prelude
(async () => {
  const stored = localStorage.getItem("nerith-smoke");
  report(stored === "$token", "localStorage after restart: " + stored);
})();
JS

cat >"$work/verdict.js" <<JS
$prelude
report(false, "this page fails on purpose");
JS

# launch <script> <hold-file or empty>; sets host_pid, output in $work/out.
launch() {
  : >"$work/out"
  NERITH_HOST_DATA_DIR="$work/data" NERITH_LOCAL_CLOUD_CONFIG="$work/cloud.json" \
    NERITH_HOST_SELF_TEST="$1" NERITH_HOST_SELF_TEST_HOLD="$2" NERITH_HOST_SELF_TEST_TIMEOUT=60 \
    timeout 90 "$host" >"$work/out" 2>"$work/err" &
  host_pid=$!
}

finish() {
  local status=0
  wait "$host_pid" || status=$?
  host_pid=""
  cat "$work/out"
  return $status
}

fail() {
  echo "FAIL: $*" >&2
  echo "--- host stderr ---" >&2
  tail -n 30 "$work/err" >&2 || true
  exit 1
}

# 1. bridge, with the screenshot taken while the host waits on its hold file.
launch "$work/bridge.js" "$work/hold"
for _ in $(seq 1 900); do
  grep -q '^self-test:' "$work/out" && break
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.1
done
grep -q '^self-test:' "$work/out" || fail "no verdict from the first launch"
shot="$artifacts/host-window.png"
import -window root "$shot" || fail "screenshot failed"
# The window's icon as the X server holds it (_NET_WM_ICON, what a taskbar reads): every size
# the host set, the largest kept as an image to look at.
window_id="$(xwininfo -root -tree | awk '/"Nerith Studio"/ { print $1; exit }')"
[ -n "$window_id" ] || fail "no window named Nerith Studio"
# xprop cuts a property off at 250000 bytes unless told otherwise; a 256 px icon is larger.
xprop -id "$window_id" -len 16000000 -notype 32c _NET_WM_ICON >"$work/icon.txt" || fail "xprop failed"
icon_shot="$artifacts/host-window-icon.png"
icon_sizes="$(python3 - "$work/icon.txt" "$work/icon.pam" <<'PY'
import sys
text = open(sys.argv[1]).read()
if "=" not in text:
    sys.exit("the window has no icon: " + text.strip())
values = [int(v) for v in text.split("=", 1)[1].replace(",", " ").split()]
icons, i = [], 0
while i + 2 <= len(values):
    w, h = values[i], values[i + 1]
    icons.append((w, h, values[i + 2 : i + 2 + w * h]))
    i += 2 + w * h
w, h, argb = max(icons, key=lambda icon: icon[0])
pixels = bytearray()
for p in argb:
    pixels += bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255, (p >> 24) & 255))
with open(sys.argv[2], "wb") as out:
    out.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (w, h))
    out.write(pixels)
print(" ".join("%dx%d" % (w, h) for w, h, _ in icons))
PY
)" || fail "window icon: $icon_sizes"
for size in 256x256 64x64; do
  case " $icon_sizes " in
    *" $size "*) ;;
    *) fail "window icon sizes are '$icon_sizes': no $size (the logo and the favicon)" ;;
  esac
done
convert "$work/icon.pam" "$icon_shot" || fail "could not write the window icon image"
icon_colours="$(convert "$icon_shot" -format '%k' info:)"
[ "$icon_colours" -gt 16 ] || fail "the window icon is nearly blank ($icon_colours colours)"
# The page chose the inverted logo: the icon the X server holds is nearer to that variant's
# rendering than to the default one.
sources="$(cd "$(dirname "$0")/../.." && pwd)/assets/icons"
# compare exits non-zero whenever the images differ at all, which they do after scaling.
distance() { { compare -metric RMSE "$icon_shot" "$1" null: 2>&1 || true; } | sed 's/^\([0-9.e+-]*\).*/\1/'; }
to_variant="$(distance "$sources/variants/invertido/256x256.png")"
to_default="$(distance "$sources/256x256.png")"
python3 -c "import sys; sys.exit(0 if float('$to_variant') < float('$to_default') else 1)" ||
  fail "the window icon is not the inverted logo (distance $to_variant, to the default $to_default)"
echo "window icon: $icon_sizes, kept as $icon_shot"

touch "$work/hold"
status=0; finish || status=$?
[ "$status" = 0 ] || fail "first launch exited $status"
colours="$(convert "$shot" -format '%k' info:)"
[ "$colours" -gt 16 ] || fail "screenshot is nearly blank ($colours colours)"
echo "screenshot: $shot ($colours colours)"

# 2. the value stored by launch 1 is there after a restart.
launch "$work/storage.js" ""
status=0; finish || status=$?
[ "$status" = 0 ] || fail "second launch exited $status"

# 3. a failing page fails the run.
launch "$work/verdict.js" ""
status=0; finish || status=$?
[ "$status" = 1 ] || fail "a failing page made the host exit $status, not 1"

echo "host smoke test passed"
