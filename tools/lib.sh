# Functions behind ./nerith. Sourced, not run.
# shellcheck shell=bash

BUILD="$ROOT/build"
UI_DIST="$BUILD/ui-dist"
RESULTS="$BUILD/test-results"
PGBIN=/usr/lib/postgresql/15/bin

# Build settings (backend URL and key, Discord id, update manifest...) come from the
# environment or from the git-ignored nerith.config; empty means "not configured".
if [ -f "$ROOT/nerith.config" ]; then
  set -a
  # shellcheck disable=SC1091
  source "$ROOT/nerith.config"
  set +a
fi

log() { printf '\033[1m[nerith]\033[0m %s\n' "$*" >&2; }

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# --- installing -------------------------------------------------------------

debian_packages() { grep -v -E '^\s*(#|$)' "$ROOT/deps/debian-packages.txt"; }

nerith_deps() {
  local missing=()
  local pkg
  while read -r pkg; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done < <(debian_packages)
  if [ ${#missing[@]} -gt 0 ]; then
    log "installing Debian packages: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
  # npm ci only when the lockfile changed since the last install.
  local stamp="$ROOT/node_modules/.nerith-lock-stamp"
  if [ ! -f "$stamp" ] || ! cmp -s "$ROOT/package-lock.json" "$stamp"; then
    log "installing npm packages (npm ci)"
    (cd "$ROOT" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$ROOT/package-lock.json" "$stamp"
  fi
}

# --- building ---------------------------------------------------------------

ui_needs_build() {
  [ -f "$UI_DIST/.stamp" ] || return 0
  [ -n "$(find "$ROOT/ui" "$ROOT/assets" "$ROOT/package-lock.json" -newer "$UI_DIST/.stamp" -print -quit 2>/dev/null)" ]
}

nerith_build_ui() {
  if ui_needs_build; then
    log "building the interface"
    (cd "$ROOT" && npx vite build --config ui/vite.config.ts --logLevel warn --outDir "$UI_DIST" --emptyOutDir)
    touch "$UI_DIST/.stamp"
  fi
}

nerith_build_native() {
  local type="${NERITH_BUILD_TYPE:-RelWithDebInfo}"
  # Let every clone of the project share compiled objects: paths are hashed relative
  # to the clone, and the build folder's own path is left out of the hash.
  export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
  if [ ! -f "$BUILD/native/CMakeCache.txt" ]; then
    log "configuring the native build"
    cmake -S "$ROOT" -B "$BUILD/native" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
      -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DNERITH_UI_DIST="$UI_DIST" >/dev/null
  fi
  log "building host and local cloud"
  cmake --build "$BUILD/native" -j "${NERITH_JOBS:-2}"
}

nerith_build() {
  mkdir -p "$BUILD"
  # The logos and favicon go into the interface build, so they are rendered first.
  "$ROOT/tools/render-brand.sh"
  nerith_build_ui
  nerith_build_native
}

# --- services ---------------------------------------------------------------

free_port() {
  node -e 'const s=require("net").createServer();s.listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})'
}

# Where a writer's data lives. PostgreSQL's cluster needs a folder the unprivileged
# postgres account can reach, which /root is not, so as root it lives under /var/lib.
data_dir() { echo "${NERITH_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/nerith-studio}"; }
pg_dir() {
  if [ -n "${NERITH_PG_DIR:-}" ]; then echo "$NERITH_PG_DIR"
  elif [ "$(id -u)" = 0 ]; then echo "/var/lib/nerith-studio/pg"
  else echo "$(data_dir)/pg"; fi
}

STARTED_PIDS=()
stop_services() {
  local pid
  for pid in "${STARTED_PIDS[@]:-}"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  for pid in "${STARTED_PIDS[@]:-}"; do
    [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
  done
  [ -n "${PG_STARTED:-}" ] && "$ROOT/tools/pg.sh" stop "$PG_STARTED"
  return 0
}

# Starts PostgreSQL and nerith-cloud; sets CLOUD_URL and CLOUD_PUBLIC (public config file).
start_cloud() {
  local data pg port cloud_port
  data="$(data_dir)"; pg="$(pg_dir)"
  mkdir -p "$data/cloud"; chmod 700 "$data" "$data/cloud"
  "$ROOT/tools/pg.sh" init "$pg"
  port="$(free_port)"
  "$ROOT/tools/pg.sh" start "$pg" "$port"
  PG_STARTED="$pg"
  trap 'stop_services' EXIT
  trap 'exit 130' INT TERM
  cloud_port="${NERITH_CLOUD_PORT:-54321}"
  "$BUILD/native/cloud/nerith-cloud" --data "$data/cloud" --port "$cloud_port" \
    --pg "$("$ROOT/tools/pg.sh" url "$pg" "$port")" \
    --sql "$ROOT/cloud/sql" --migrations "$ROOT/supabase/migrations" &
  STARTED_PIDS+=("$!")
  CLOUD_PUBLIC="$data/cloud/public-config.json"
  local i
  for i in $(seq 1 300); do
    [ -f "$CLOUD_PUBLIC" ] && curl -sf "http://127.0.0.1:$cloud_port/auth/v1/health" >/dev/null 2>&1 && break
    kill -0 "${STARTED_PIDS[-1]}" 2>/dev/null || { log "the local cloud stopped during start"; exit 1; }
    sleep 0.1
  done
  CLOUD_URL="http://127.0.0.1:$cloud_port"
  log "local cloud at $CLOUD_URL (data in $data)"
}

nerith_cloud_foreground() {
  start_cloud
  log "Ctrl-C stops the local cloud and PostgreSQL"
  wait "${STARTED_PIDS[-1]}"
}

nerith_run() {
  start_cloud
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    log "opening Nerith Studio"
    NERITH_LOCAL_CLOUD_CONFIG="$CLOUD_PUBLIC" "$BUILD/native/host/nerith-studio" "$@" &
    STARTED_PIDS+=("$!")
    wait "${STARTED_PIDS[-1]}" || true
  else
    local ui_port="${NERITH_UI_PORT:-1420}"
    log "no display found (DISPLAY and WAYLAND_DISPLAY are unset), so the desktop window cannot open."
    log "serving the interface instead: open http://127.0.0.1:$ui_port in a browser. Ctrl-C stops everything."
    node "$ROOT/tools/serve-ui.mjs" --dir "$UI_DIST" --port "$ui_port" --cloud-config "$CLOUD_PUBLIC" &
    STARTED_PIDS+=("$!")
    wait "${STARTED_PIDS[-1]}" || true
  fi
}

# --- testing ----------------------------------------------------------------

# Each stage writes JUnit XML into $RESULTS; the summary adds them up.
run_stage() {
  local name="$1"; shift
  log "test stage: $name"
  if "$@"; then STAGES_OK+=("$name"); else STAGES_FAILED+=("$name"); fi
}

vitest_stage() {
  local config="$1" name="$2"
  npx vitest run --config "$config" --passWithNoTests \
    --reporter=default --reporter=junit --outputFile.junit="$RESULTS/$name.xml"
}

# Strict types and the lint rules hold for the interface and the tests alike.
static_checks() {
  npx tsc -p "$ROOT/ui/tsconfig.json" --noEmit &&
    npx tsc -p "$ROOT/tests/tsconfig.json" --noEmit &&
    npx eslint "$ROOT/ui" "$ROOT/tests"
}

nerith_test() {
  rm -rf "$RESULTS"; mkdir -p "$RESULTS"
  STAGES_OK=(); STAGES_FAILED=()
  run_stage "static checks (types, lint)" static_checks
  run_stage "native (host, cloud, smoke)" \
    ctest --test-dir "$BUILD/native" --output-on-failure --output-junit "$RESULTS/native.xml" -j "${NERITH_JOBS:-2}"
  run_stage "interface unit" vitest_stage ui/vite.config.ts ui-unit
  if [ -f "$ROOT/tests/contract/vitest.config.ts" ]; then
    run_stage "cloud contract" vitest_stage tests/contract/vitest.config.ts contract
  fi
  if [ -f "$ROOT/tests/e2e/vitest.config.ts" ]; then
    run_stage "end to end" vitest_stage tests/e2e/vitest.config.ts e2e
  fi
  node "$ROOT/tools/test-summary.mjs" "$RESULTS"
  if [ ${#STAGES_FAILED[@]} -gt 0 ]; then
    log "failed stages: ${STAGES_FAILED[*]}"
    return 1
  fi
}

# The installable app: `apt-get install ./build/package/nerith-studio_<version>_amd64.deb`.
nerith_package() {
  local deb
  deb="$("$ROOT/tools/package.sh" "$ROOT" "$BUILD/native" "$BUILD/package")"
  log "package: $deb"
}

nerith_bench() {
  local name="${1:-}"
  [ -n "$name" ] && [ -x "$ROOT/bench/$name/run.sh" ] || { log "benchmarks: $(ls "$ROOT/bench")"; return 2; }
  "$ROOT/bench/$name/run.sh"
}

nerith_format() {
  git -C "$ROOT" ls-files '*.cpp' '*.hpp' '*.h' | xargs -r clang-format -i
  (cd "$ROOT" && npx prettier --log-level warn --write ui tests tools)
}
