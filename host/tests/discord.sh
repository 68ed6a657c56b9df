#!/usr/bin/env bash
# The real nerith-studio under a virtual display publishing to a stand-in Discord client:
# the page's calls go through the bridge, the host finds the fake's socket through
# XDG_RUNTIME_DIR, and the frames on the fake's wire are checked byte for byte where they
# are fixed (handshake, member order, the 128-character cut, the dropped http button, the
# clear and the close).
# Usage: discord.sh <nerith-studio>
set -euo pipefail

host="$1"
here="$(cd "$(dirname "$0")" && pwd)"

if [ -z "${NERITH_DISCORD_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" env NERITH_DISCORD_DISPLAY=1 "$0" "$@"
fi

work="$(mktemp -d /tmp/nerith-host-discord-XXXXXX)"
fake_pid=""
cleanup() {
  if [ -n "$fake_pid" ]; then kill "$fake_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/run" && chmod 700 "$work/run"
printf '{"url":"http://127.0.0.1:54321","anonKey":"anon"}\n' >"$work/cloud.json"

python3 "$here/fake_discord.py" "$work/run/discord-ipc-0" "$work/frames.jsonl" &
fake_pid=$!
for _ in $(seq 100); do [ -S "$work/run/discord-ipc-0" ] && break; sleep 0.1; done

cat >"$work/page.js" <<'JS'
const report = (pass, detail) => window.webkit.messageHandlers.nerithSelfTest.postMessage({ pass, detail });
(async () => {
  try {
    const host = window.__NERITH_HOST__;
    const title = "Ñandú é 📚 ".repeat(20).slice(0, 200);
    await host.invoke("discord_presence_connect", { clientId: " 1234567890123456789 " });
    await host.invoke("discord_presence_set_activity", {
      clientId: "1234567890123456789",
      activity: { details: title, state: "Writing in the manuscript", largeImage: "nerith",
                  largeText: "Nerith Studio", startTimestamp: 1700000000,
                  buttons: [{ label: "Visit website", url: "http://nerith.invalid/" }] },
    });
    await host.invoke("discord_presence_clear");
    const missing = await host.invoke("discord_presence_connect", { clientId: "  " }).then(
      () => "resolved", (e) => e.message);
    report(missing === "missing_discord_client_id", "empty id: " + missing);
  } catch (e) {
    report(false, "exception: " + e);
  }
})();
JS

XDG_RUNTIME_DIR="$work/run" NERITH_HOST_DATA_DIR="$work/data" \
  NERITH_LOCAL_CLOUD_CONFIG="$work/cloud.json" NERITH_HOST_SELF_TEST="$work/page.js" \
  NERITH_HOST_SELF_TEST_TIMEOUT=60 "$host"

python3 - "$work/frames.jsonl" <<'PY'
import json, os, re, sys
frames = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
problems = []
def expect(ok, what):
    if not ok: problems.append(what)
expect([f["opcode"] for f in frames] == [0, 1, 1, 2], "opcodes: %s" % [f["opcode"] for f in frames])
expect({f["connection"] for f in frames} == {1}, "one connection for the page")
expect(frames[0]["payload"] == '{"client_id":"1234567890123456789","v":1}', "handshake: " + frames[0]["payload"])
for f in frames:
    expect(f["length"] == len(f["payload"].encode()), "length matches the payload bytes")
cmd = frames[1]["payload"]
title = ("Ñandú é 📚 " * 20)[:200].strip()
nonce = "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"
expected = ('{"args":{"activity":{"state":"Writing in the manuscript","details":%s,'
            '"timestamps":{"start":1700000000},"assets":{"large_image":"nerith",'
            '"large_text":"Nerith Studio"}},"pid":\\d+},"cmd":"SET_ACTIVITY","nonce":"%s"}'
            % (re.escape(json.dumps(title[:128], ensure_ascii=False, separators=(",", ":"))), nonce))
expect(re.fullmatch(expected, cmd) is not None, "set activity: " + cmd)
expect(len(json.loads(cmd)["args"]["activity"]["details"]) == 128, "title cut at 128 characters")
expect(json.loads(frames[2]["payload"])["args"]["activity"] is None, "clear: " + frames[2]["payload"])
expect(frames[3]["payload"] == "{}", "close payload")
if problems:
    print("discord wire: " + "; ".join(problems), file=sys.stderr)
    sys.exit(1)
print("discord wire ok: %d frames" % len(frames))
PY
