#!/usr/bin/env bash
# Local cloud REST benchmark: a single-row read by primary key and a 50 KB text update,
# measured through nerith-cloud (wrk) and, in the same run, as the same statements over
# raw libpq (pgbench). Prints requests per second, p50/p95/p99 latency and the ratios, for each
# number of concurrent connections in BENCH_CONNECTIONS. pgbench is held to 150 connections:
# the private cluster allows 200, and the cloud needs a few of its own.
#   bench/cloud-rest/run.sh   (env: BENCH_SECONDS=10 BENCH_CONNECTIONS=8,64,256 NERITH_CLOUD_BIN=...)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
HERE="$ROOT/bench/cloud-rest"
PGBIN=/usr/lib/postgresql/15/bin
CLOUD_BIN="${NERITH_CLOUD_BIN:-$ROOT/build/native/cloud/nerith-cloud}"
SECONDS_PER_RUN="${BENCH_SECONDS:-10}"
CONNECTION_COUNTS="${BENCH_CONNECTIONS:-8,64,256}"
PG_MAX_CONNECTIONS=150
ROWS=1000

for tool in wrk "$PGBIN/pgbench" "$CLOUD_BIN"; do
  command -v "$tool" >/dev/null || { echo "cloud-rest bench: $tool is missing" >&2; exit 2; }
done

WORK="$(mktemp -d /tmp/nerith-bench-XXXXXX)"
chmod 711 "$WORK"
CLOUD_PID=""
cleanup() {
  [ -n "$CLOUD_PID" ] && kill "$CLOUD_PID" 2>/dev/null && wait "$CLOUD_PID" 2>/dev/null || true
  "$ROOT/tools/pg.sh" stop "$WORK/pg" || true
  rm -rf "$WORK"
}
trap cleanup EXIT

free_port() {
  node -e 'const s=require("net").createServer();s.listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})'
}

# --- PostgreSQL and the cloud, with one benchmark table -------------------------------------
PG_PORT="$(free_port)"
NERITH_PG_FSYNC=off "$ROOT/tools/pg.sh" init "$WORK/pg"
NERITH_PG_FSYNC=off "$ROOT/tools/pg.sh" start "$WORK/pg" "$PG_PORT"
CONNINFO="$("$ROOT/tools/pg.sh" url "$WORK/pg" "$PG_PORT")"

mkdir -p "$WORK/migrations"
cat > "$WORK/migrations/0001_bench.sql" <<SQL
create table public.bench_rows (id int primary key, title text not null, body text not null);
alter table public.bench_rows enable row level security;
-- A policy is evaluated on every request, as in the application.
create policy bench_all on public.bench_rows for all to anon using (true) with check (true);
insert into public.bench_rows select g, 'row ' || g, repeat('x', 200) from generate_series(1, $ROWS) g;
SQL

"$CLOUD_BIN" --data "$WORK/cloud" --port 0 --pg "$CONNINFO" --sql "$ROOT/cloud/sql" \
  --migrations "$WORK/migrations" > "$WORK/cloud.log" 2>&1 &
CLOUD_PID=$!
for _ in $(seq 1 300); do
  [ -f "$WORK/cloud/public-config.json" ] && break
  kill -0 "$CLOUD_PID" 2>/dev/null || { cat "$WORK/cloud.log" >&2; exit 1; }
  sleep 0.1
done
URL="$(node -e 'console.log(require(process.argv[1]).url)' "$WORK/cloud/public-config.json")"
export BENCH_ANON_KEY
BENCH_ANON_KEY="$(node -e 'console.log(require(process.argv[1]).anonKey)' "$WORK/cloud/public-config.json")"
export BENCH_ROWS=$ROWS

# 50 KB of text, the size of a long chapter, as the update's new value.
BODY50K="$(head -c 51200 /dev/zero | tr '\0' 'w')"
printf '%s' "$BODY50K" > "$WORK/body50k.txt"
export BENCH_BODY_FILE="$WORK/body50k.txt"

# --- through nerith-cloud ---------------------------------------------------------------------
run_wrk() {  # script path -> "rps p50_ms p95_ms p99_ms"
  wrk -t2 -c"$CONNECTIONS" -d"${SECONDS_PER_RUN}s" -s "$1" "$2" > "$WORK/wrk.out" 2>&1
  local rps p50 p95 p99 errors
  rps="$(awk '/^Requests\/sec:/ {print $2}' "$WORK/wrk.out")"
  p50="$(awk '/^p50_us/ {printf "%.2f", $2 / 1000}' "$WORK/wrk.out")"
  p95="$(awk '/^p95_us/ {printf "%.2f", $2 / 1000}' "$WORK/wrk.out")"
  p99="$(awk '/^p99_us/ {printf "%.2f", $2 / 1000}' "$WORK/wrk.out")"
  errors="$(awk '/^bad_status/ {print $2}' "$WORK/wrk.out")"
  if [ "${errors:-0}" != "0" ]; then
    echo "cloud-rest bench: $errors requests failed through the cloud:" >&2
    cat "$WORK/wrk.out" >&2
    exit 1
  fi
  echo "$rps $p50 $p95 $p99"
}

# --- over raw libpq ---------------------------------------------------------------------------
run_pgbench() {  # script path -> "tps p50_ms p95_ms p99_ms"
  rm -f "$WORK"/pgbench_log*
  local clients=$((CONNECTIONS < PG_MAX_CONNECTIONS ? CONNECTIONS : PG_MAX_CONNECTIONS))
  (cd "$WORK" && "$PGBIN/pgbench" -n -M extended -c "$clients" -j 2 -T "$SECONDS_PER_RUN" \
    -D rows="$ROWS" -f "$1" -l --log-prefix=pgbench_log "$CONNINFO" > "$WORK/pgbench.out" 2>&1) \
    || { cat "$WORK/pgbench.out" >&2; exit 1; }
  local tps
  tps="$(awk '/^tps = / {printf "%.2f", $3}' "$WORK/pgbench.out")"
  # Per-transaction log: the third column is the latency in microseconds.
  echo "$tps $(cat "$WORK"/pgbench_log* | awk '{print $3}' | sort -n | awk '{v[NR] = $1} END {
    for (k = 1; k <= 3; k++) { q = (k == 1 ? 0.50 : (k == 2 ? 0.95 : 0.99)); i = int(NR * q)
      if (i < 1) i = 1; printf "%.2f ", v[i] / 1000 } }')"
}

cat > "$WORK/read.sql" <<'SQL'
\set id random(1, :rows)
select id, title, body from public.bench_rows where id = :id;
SQL
{
  echo '\set id random(1, :rows)'
  echo "update public.bench_rows set body = '$BODY50K' where id = :id;"
} > "$WORK/update.sql"

report() {  # name cloud_rps c50 c95 c99 pg_tps p50 p95 p99
  # A side that failed leaves its fields empty; the line still prints, as zeros.
  awk -v n="$1" -v cr="${2:-0}" -v c50="${3:-0}" -v c95="${4:-0}" -v c99="${5:-0}" -v pr="${6:-0}" \
    -v p50="${7:-0}" -v p95="${8:-0}" -v p99="${9:-0}" 'BEGIN {
    printf "  %-20s cloud %8.1f req/s p50/p95/p99 %6.2f/%6.2f/%6.2f ms | libpq %8.1f/s p50/p95/p99 %6.2f/%6.2f/%6.2f ms | rate ratio %.2f, p95 ratio %.2f\n",
      n, cr, c50, c95, c99, pr, p50, p95, p99, (pr > 0 ? cr / pr : 0), (p95 > 0 ? c95 / p95 : 0)
  }'
}

echo "cloud-rest: ${SECONDS_PER_RUN}s per run, $ROWS rows"
IFS=',' read -r -a counts <<< "$CONNECTION_COUNTS"
for CONNECTIONS in "${counts[@]}"; do
  echo "$CONNECTIONS connections (libpq: $((CONNECTIONS < PG_MAX_CONNECTIONS ? CONNECTIONS : PG_MAX_CONNECTIONS)))"
  # Warm-up, not measured: the cloud opens its pooled connections on demand, and each opening
  # (password check, new backend) would otherwise sit in the latency tail.
  wrk -t2 -c"$CONNECTIONS" -d2s -s "$HERE/read.lua" "$URL" > /dev/null 2>&1
  # shellcheck disable=SC2046
  report "read by primary key" $(run_wrk "$HERE/read.lua" "$URL") $(run_pgbench "$WORK/read.sql")
  # shellcheck disable=SC2046
  report "50 KB text update" $(run_wrk "$HERE/update.lua" "$URL") $(run_pgbench "$WORK/update.sql")
done
echo "(rate ratio = cloud requests per second / raw libpq statements per second; p95 ratio = cloud p95 / libpq p95; same machine, same run)"
