#!/usr/bin/env bash
# Desktop notifications from the real nerith-studio under a virtual display, on a private
# session bus where a stand-in notification service records what reaches it:
#   - our page starts with notification permission granted (the timer's end-of-interval
#     notification checks exactly that), and asking again keeps it;
#   - any other permission our page asks for (location) is denied;
#   - a notification the page raises arrives at org.freedesktop.Notifications with its title
#     and body.
# Usage: notifications.sh <nerith-studio> <fake_notifications>
set -euo pipefail

host="$1"
fake="$2"

if [ -z "${NERITH_NOTIFY_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" env NERITH_NOTIFY_DISPLAY=1 "$0" "$@"
fi

work="$(mktemp -d /tmp/nerith-host-notify-XXXXXX)"
bus_pid=""
fake_pid=""
host_pid=""
cleanup() {
  for pid in "$host_pid" "$fake_pid" "$bus_pid"; do
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- host stderr ---" >&2
  tail -n 30 "$work/err" >&2 || true
  exit 1
}

# A bus of our own: nothing on the machine's or a developer's desktop can answer in its place.
dbus-daemon --session --nofork --address="unix:path=$work/bus" >/dev/null 2>&1 &
bus_pid=$!
for _ in $(seq 100); do [ -S "$work/bus" ] && break; sleep 0.05; done
[ -S "$work/bus" ] || fail "the private session bus did not start"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"

: >"$work/notified.jsonl"
"$fake" "$work/notified.jsonl" >"$work/fake.out" &
fake_pid=$!
for _ in $(seq 100); do grep -q '^ready' "$work/fake.out" && break; sleep 0.05; done
grep -q '^ready' "$work/fake.out" || fail "the stand-in notification service did not start"

printf '{"url":"http://127.0.0.1:54321","anonKey":"anon"}\n' >"$work/cloud.json"
cat >"$work/page.js" <<'JS'
const report = (pass, detail) => window.webkit.messageHandlers.nerithSelfTest.postMessage({ pass, detail });
const within = (ms, promise, late) =>
  Promise.race([promise, new Promise((r) => setTimeout(() => r(late), ms))]);
(async () => {
  try {
    const failures = [];
    const expect = (ok, what) => { if (!ok) failures.push(what); };
    expect(typeof Notification === "function", "Notification API present");
    const before = Notification.permission;
    expect(before === "granted", "permission at start: " + before);
    // Asking again (the timer asks at the writer's first Start) takes nothing away.
    await within(5000, Notification.requestPermission(), "no answer");
    expect(Notification.permission === "granted", "permission after asking: " + Notification.permission);
    const located = await within(5000, new Promise((resolve) =>
      navigator.geolocation.getCurrentPosition(() => resolve("allowed"), (e) => resolve("error " + e.code))),
      "no answer");
    expect(located === "error 1", "location request: " + located);
    const shown = await within(5000, new Promise((resolve) => {
      const n = new Notification("Time for a break", { body: "Sprint ñ «25» finished", silent: true });
      n.onshow = () => resolve("shown");
      n.onerror = () => resolve("error");
    }), "no show event");
    expect(shown === "shown", "notification: " + shown);
    report(failures.length === 0, failures.length ? failures.join("; ") : "notification raised");
  } catch (e) {
    report(false, "exception: " + e);
  }
})();
JS

NERITH_HOST_DATA_DIR="$work/data" NERITH_LOCAL_CLOUD_CONFIG="$work/cloud.json" \
  NERITH_HOST_SELF_TEST="$work/page.js" NERITH_HOST_SELF_TEST_HOLD="$work/hold" \
  NERITH_HOST_SELF_TEST_TIMEOUT=60 timeout 90 "$host" >"$work/out" 2>"$work/err" &
host_pid=$!
for _ in $(seq 900); do
  grep -q '^self-test:' "$work/out" && break
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.1
done
grep -q '^self-test:' "$work/out" || fail "no verdict from the page"
cat "$work/out"
# The call travels the bus on its own time; the host waits on its hold file meanwhile.
for _ in $(seq 100); do [ -s "$work/notified.jsonl" ] && break; sleep 0.05; done
touch "$work/hold"
status=0
wait "$host_pid" || status=$?
host_pid=""
[ "$status" = 0 ] || fail "the page's verdict: exit $status"

python3 - "$work/notified.jsonl" <<'PY'
import json, sys
calls = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8") if line.strip()]
if len(calls) != 1:
    sys.exit("FAIL: %d Notify calls reached the service: %s" % (len(calls), calls))
call = calls[0]
problems = []
if call["summary"] != "Time for a break":
    problems.append("summary " + repr(call["summary"]))
if call["body"] != "Sprint ñ «25» finished":
    problems.append("body " + repr(call["body"]))
if problems:
    sys.exit("FAIL: the notification arrived as " + json.dumps(call, ensure_ascii=False) + ": " +
             "; ".join(problems))
print("notification received: " + json.dumps(call, ensure_ascii=False))
PY
echo "host notifications test passed"
