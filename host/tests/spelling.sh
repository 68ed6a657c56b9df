#!/usr/bin/env bash
# Spell checking in the real nerith-studio under a virtual display. The page types a line with
# one misspelled and one correct word into an editable area, once per state of the checker:
#   1. as the app starts (the interface turns it on in its language, English): the misspelling
#      is marked, the correct word is not;
#   2. switched off (the manuscript's switch): nothing is marked;
#   3. switched on in Spanish: the Spanish misspelling is marked, the correctly spelled Spanish
#      word is not.
# "Marked" is read from the screen (spelling_marks.py); each state's screenshot is kept.
# Usage: spelling.sh <nerith-studio> <artifacts-dir>
set -euo pipefail

host="$1"
artifacts="$2"
here="$(cd "$(dirname "$0")" && pwd)"

if [ -z "${NERITH_SPELLING_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" env NERITH_SPELLING_DISPLAY=1 "$0" "$@"
fi

work="$(mktemp -d /tmp/nerith-host-spelling-XXXXXX)"
host_pid=""
cleanup() {
  if [ -n "$host_pid" ]; then kill "$host_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$artifacts" "$work/data/files"

fail() {
  echo "FAIL: $*" >&2
  echo "--- host stderr ---" >&2
  tail -n 30 "$work/err" >&2 || true
  exit 1
}

printf '{"url":"http://127.0.0.1:54321","anonKey":"anon"}\n' >"$work/cloud.json"
cat >"$work/page.js" <<JS
const dir = "$work/data/files";
JS
cat >>"$work/page.js" <<'JS'
const report = (pass, detail) => window.webkit.messageHandlers.nerithSelfTest.postMessage({ pass, detail });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const painted = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
const host = window.__NERITH_HOST__;
const bytes = (text) => Array.from(new TextEncoder().encode(text));
async function until(what, test) {
  for (let i = 0; i < 200; i++) {
    const v = await test();
    if (v) return v;
    await sleep(100);
  }
  throw new Error("gave up waiting for " + what);
}
// One line typed into a fresh editable area, a key at a time the way the editor receives it;
// then where each word sits, for the test to look at the screen, and its go-ahead awaited.
async function phase(n, text, words) {
  document.getElementById("spelling-probe")?.remove();
  const area = document.createElement("div");
  area.id = "spelling-probe";
  area.contentEditable = "true";
  area.spellcheck = true;
  area.style.cssText = "position:fixed;left:24px;top:40px;right:24px;padding:16px;" +
    "background:#fff;color:#000;font:40px 'DejaVu Sans',sans-serif;line-height:1.6;" +
    "z-index:2147483647;outline:none;caret-color:transparent";
  document.body.appendChild(area);
  area.focus();
  for (const ch of text) {
    document.execCommand("insertText", false, ch);
    await sleep(5);
  }
  area.blur();
  await sleep(300);
  await painted();
  const node = area.firstChild;
  const boxes = {};
  for (const word of words) {
    const at = node.textContent.indexOf(word);
    if (at < 0) throw new Error("typed text lacks " + word + ": " + node.textContent);
    const range = document.createRange();
    range.setStart(node, at);
    range.setEnd(node, at + word.length);
    const r = range.getBoundingClientRect();
    boxes[word] = { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  }
  await host.invoke("fs:write_file", { path: dir + "/phase" + n + ".json",
    contents: bytes(JSON.stringify({ innerWidth, innerHeight, boxes })) });
  await until("go-ahead " + n, () =>
    host.invoke("fs:read_text_file", { path: dir + "/go" + n }).then(() => true, () => false));
}
(async () => {
  try {
    await until("the interface", () => document.querySelector("#root > *"));
    // The interface's own call at start-up has been answered by now.
    await sleep(500);
    await phase(1, "The wrold turns and the world sleeps ", ["wrold", "world"]);
    const off = await host.invoke("set_spell_checking", { enabled: false });
    await phase(2, "The wrold turns and the world sleeps ", ["wrold", "world"]);
    const es = await host.invoke("set_spell_checking", { enabled: true, language: "es" });
    await phase(3, "El korazon late y el corazón duerme ", ["korazon", "corazón"]);
    const answers = "off: " + JSON.stringify(off) + ", es: " + JSON.stringify(es);
    report(off.enabled === false && off.dictionaries.length === 0 &&
      JSON.stringify(es.dictionaries) === '["es_ES"]', answers);
  } catch (e) {
    report(false, "exception: " + e);
  }
})();
JS

NERITH_HOST_DATA_DIR="$work/data" NERITH_LOCAL_CLOUD_CONFIG="$work/cloud.json" \
  NERITH_HOST_SELF_TEST="$work/page.js" NERITH_HOST_SELF_TEST_TIMEOUT=120 \
  timeout 150 "$host" >"$work/out" 2>"$work/err" &
host_pid=$!

# check_phase <n> <word>=marked|clean...
check_phase() {
  local n="$1"
  shift
  for _ in $(seq 600); do
    [ -s "$work/data/files/phase$n.json" ] && break
    kill -0 "$host_pid" 2>/dev/null || fail "the host ended before phase $n: $(cat "$work/out")"
    sleep 0.1
  done
  [ -s "$work/data/files/phase$n.json" ] || fail "phase $n never got typed"
  local shot="$artifacts/host-spelling-$n.png"
  import -window root "$shot" || fail "screenshot failed"
  local geometry
  geometry="$(xwininfo -name "Nerith Studio")" || fail "no window named Nerith Studio"
  python3 "$here/spelling_marks.py" "$shot" "$work/data/files/phase$n.json" "$geometry" \
    "phase $n" "$@" || fail "phase $n"
  touch "$work/data/files/go$n"
}

check_phase 1 wrold=marked world=clean
check_phase 2 wrold=clean world=clean
check_phase 3 korazon=marked corazón=clean

status=0
wait "$host_pid" || status=$?
host_pid=""
cat "$work/out"
[ "$status" = 0 ] || fail "the page's verdict: exit $status"
echo "screenshots: $artifacts/host-spelling-{1,2,3}.png"
echo "host spelling test passed"
