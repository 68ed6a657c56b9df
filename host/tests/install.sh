#!/usr/bin/env bash
# The installed app, as a writer gets it: builds the Debian package, installs it with dpkg,
# and starts /usr/bin/nerith-studio as a fresh unprivileged user with an empty home, under a
# virtual display and a session bus of its own:
#   - the app makes its database and starts its cloud; the sign-in screen appears, a writer
#     signs up and in (install_page.js, inside the window);
#   - a second launch brings the first window forward and leaves: one window, one database;
#   - the cloud is killed while a chapter is open: words typed meanwhile reach the cloud once it
#     is back at the same address;
#   - after quitting, nothing of the writer's is left running.
# Screenshots of the menu entry's icon and the first window are kept in the artifacts folder.
# Whatever happens, the package, the user and their processes are removed at the end.
# Usage: install.sh <repo root> <native build dir> <artifacts dir>   (as root)
set -euo pipefail

root="$1"
native="$2"
artifacts="$3"

if [ "$(id -u)" != 0 ]; then
  echo "install test: needs root (dpkg -i, useradd); skipped" >&2
  exit 77
fi
if [ -z "${NERITH_INSTALL_DISPLAY:-}" ]; then
  # -ac: the writer's account may use the display root started.
  exec xvfb-run -a -s "-screen 0 1280x800x24 -ac" env NERITH_INSTALL_DISPLAY=1 "$0" "$@"
fi
if dpkg-query -W -f='${Status}' nerith-studio 2>/dev/null | grep -q 'install ok installed'; then
  echo "install test: nerith-studio is already installed on this machine; not touching it" >&2
  exit 1
fi

work="$(mktemp -d /tmp/nerith-install-XXXXXX)"
chmod 755 "$work"
user="nerith-it-$$"
home="$work/home"
installed=""
made_user=""

user_pids() { pgrep -u "$user" 2>/dev/null || true; }
cleanup() {
  local pid
  if [ -n "$made_user" ]; then
    for pid in $(user_pids); do kill -KILL "$pid" 2>/dev/null || true; done
    # userdel refuses a user with a process still on its way out (the session bus, say).
    for _ in $(seq 1 100); do [ -z "$(user_pids)" ] && break; sleep 0.1; done
    userdel "$user" || echo "install test: could not remove the user $user" >&2
  fi
  [ -n "$installed" ] && dpkg -r nerith-studio >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "install test: $*" >&2
  for f in "$work"/*.out "$work"/s/*.out "$home"/.local/share/nerith-studio/logs/*.log; do
    [ -f "$f" ] && { echo "--- $f" >&2; tail -n 30 "$f" >&2; }
  done
  exit 1
}
mkdir -p "$artifacts"

# 1. The package, and its installation on this machine's own Debian.
deb="$("$root/tools/package.sh" "$root" "$native" "$work/deb")" || fail "the package did not build"
dpkg -i "$deb" >"$work/dpkg.out" 2>&1 || { installed=1; fail "dpkg -i failed (dependencies?)"; }
installed=1
for f in /usr/bin/nerith-studio /usr/lib/nerith-studio/nerith-cloud \
  /usr/share/nerith-studio/sql/00_roles.sql /usr/share/applications/com.nerith.studio.desktop \
  /usr/share/icons/hicolor/48x48/apps/com.nerith.studio.png \
  /usr/share/icons/hicolor/512x512/apps/com.nerith.studio.png; do
  [ -e "$f" ] || fail "$f is not installed"
done
[ "$(ls /usr/share/nerith-studio/migrations | wc -l)" = "$(ls "$root"/supabase/migrations/*.sql | wc -l)" ] ||
  fail "not every migration is installed"
entry=/usr/share/applications/com.nerith.studio.desktop
grep -qx 'Exec=nerith-studio' "$entry" || fail "the menu entry does not start nerith-studio"
grep -qx 'Icon=com.nerith.studio' "$entry" || fail "the menu entry has no icon of ours"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry" || fail "invalid menu entry"; fi
# The menu entry as a menu shows it: its icon, looked up by name in the hicolor theme, and its name.
icon="$(sed -n 's/^Icon=//p' "$entry")"
name="$(sed -n 's/^Name=//p' "$entry")"
convert -size 320x200 xc:'#2d2d2d' \
  \( "/usr/share/icons/hicolor/128x128/apps/$icon.png" \) -gravity north -geometry +0+20 -composite \
  -fill white -font DejaVu-Sans -pointsize 20 -gravity south -annotate +0+20 "$name" \
  "$artifacts/installed-menu-entry.png"

# 2. A writer with nothing yet: an empty home and no rights beyond their own.
mkdir -p "$home" "$work/run" "$work/s"
useradd -M -d "$home" -s /bin/bash "$user"
made_user=1
# The writer's own scratch folder: what the session writes (its output, the screenshot).
chown "$user:" "$home" "$work/run" "$work/s"
chmod 700 "$home" "$work/run"
marker="$home/.local/share/nerith-studio/host/files/chapter-open"
sed "s|@MARKER@|$marker|" "$root/host/tests/install_page.js" >"$work/s/page.js"
chmod 644 "$work/s/page.js"

cat >"$work/session.sh" <<'SESSION'
#!/usr/bin/env bash
# Runs as the writer, inside their own session bus.
set -uo pipefail
work="$1"; marker="$2"
say() { echo "$*" >>"$work/session.out"; }
waited() { # waited <tries> <command...>: a cap against a hang, not a timing check
  local n="$1"; shift
  for _ in $(seq 1 "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}
cloud_pid() { pgrep -u "$(id -u)" -f '^/usr/lib/nerith-studio/nerith-cloud ' | head -n1; }
postmasters() { pgrep -u "$(id -u)" -f '^/usr/lib/postgresql/15/bin/postgres -D ' | wc -l; }
windows() { xwininfo -root -tree | grep -c '"Nerith Studio": ("com.nerith.studio" "com.nerith.studio")'; }

NERITH_HOST_SELF_TEST="$work/page.js" NERITH_HOST_SELF_TEST_HOLD="$work/hold" \
  NERITH_HOST_SELF_TEST_TIMEOUT=400 nerith-studio >"$work/first.out" 2>&1 &
first=$!
# Also stops at an early verdict: the page gave up before the chapter was open.
signed_in_or_gone() {
  test -f "$marker" || grep -q '^self-test:' "$work/first.out" || ! kill -0 "$first" 2>/dev/null
}
waited 3000 signed_in_or_gone
test -f "$marker" || { say "FAIL the writer never got to the open chapter: $(grep '^self-test:' "$work/first.out")"; exit 1; }
say "signed in, chapter open"

nerith-studio >"$work/second.out" 2>&1
rc=$?
[ "$rc" = 0 ] && grep -q "already running" "$work/second.out" || { say "FAIL second launch: status $rc"; exit 1; }
[ "$(windows)" = 1 ] || { say "FAIL windows after a second launch: $(windows)"; xwininfo -root -tree >>"$work/session.out"; exit 1; }
[ "$(postmasters)" = 1 ] || { say "FAIL databases after a second launch: $(postmasters)"; exit 1; }
kill -0 "$first" || { say "FAIL the first window went away"; exit 1; }
say "one window, one database"

old="$(cloud_pid)"
[ -n "$old" ] || { say "FAIL no cloud running"; exit 1; }
kill -KILL "$old"
verdict_or_gone() { grep -q '^self-test:' "$work/first.out" || ! kill -0 "$first" 2>/dev/null; }
waited 3000 verdict_or_gone
grep -q '^self-test:' "$work/first.out" || { say "FAIL no verdict from the page"; exit 1; }
grep -q '^self-test: PASS' "$work/first.out" || { say "FAIL $(grep '^self-test:' "$work/first.out")"; exit 1; }
new="$(cloud_pid)"
[ -n "$new" ] && [ "$new" != "$old" ] || { say "FAIL the cloud was not started again ($old → $new)"; exit 1; }
say "cloud restarted and the typed words saved: $(grep '^self-test:' "$work/first.out")"

import -window root "$work/window.png"
touch "$work/hold"
wait "$first"
rc=$?
[ "$rc" = 0 ] || { say "FAIL the app ended with status $rc"; exit 1; }
# Anchored at the start of the command line: this script's own arguments name the data folder.
left="$(pgrep -u "$(id -u)" -d, -f '^(/usr/lib/postgresql/15/bin/postgres|postgres:|/usr/lib/nerith-studio/nerith-cloud|(/usr/bin/)?nerith-studio)')"
[ -z "$left" ] || { say "FAIL left running after quitting: $(ps -o pid=,args= -p "$left")"; exit 1; }
say "PASS"
SESSION
chmod 755 "$work/session.sh"

# 3. The app as that writer would start it, from a clean environment.
runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/bin:/bin \
  DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$work/run" LANG=C.UTF-8 \
  dbus-run-session -- "$work/session.sh" "$work/s" "$marker" || true
cat "$work/s/session.out" 2>/dev/null || true
[ -f "$work/s/window.png" ] && cp "$work/s/window.png" "$artifacts/installed-first-window.png"
tail -n1 "$work/s/session.out" 2>/dev/null | grep -qx PASS || fail "the installed app did not pass"
# The app's data went where a writer's data goes, and the secrets are the writer's alone.
data="$home/.local/share/nerith-studio"
[ "$(stat -c '%U %a' "$data/cloud")" = "$user 700" ] || fail "cloud data folder: $(stat -c '%U %a' "$data/cloud")"
[ "$(stat -c '%U %a' "$data/pg/pgpass")" = "$user 600" ] || fail "database password file: $(stat -c '%U %a' "$data/pg/pgpass")"

# 4. Removal leaves the machine as it was.
dpkg -r nerith-studio >/dev/null
installed=""
[ ! -e /usr/bin/nerith-studio ] && [ ! -e "$entry" ] || fail "dpkg -r left files behind"
echo "install test: passed"
