#!/usr/bin/env bash
# Private PostgreSQL 15 cluster for the local cloud and the tests.
#   pg.sh init  DIR          create the cluster (first use only) with a generated admin password
#   pg.sh start DIR PORT     start it on 127.0.0.1:PORT (and a unix socket inside DIR)
#   pg.sh stop  DIR          stop it (fast shutdown)
#   pg.sh url   DIR PORT     print the libpq connection string the cloud uses
# PostgreSQL refuses to run as root; when we are root the cluster belongs to the
# unprivileged `postgres` account that Debian's package creates.
set -euo pipefail

PGBIN=/usr/lib/postgresql/15/bin
ADMIN=nerith_admin

as_owner() {
  if [ "$(id -u)" = 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

cmd="$1"; dir="$2"
case "$cmd" in
  init)
    if [ -f "$dir/cluster/PG_VERSION" ]; then exit 0; fi
    mkdir -p "$dir"
    chmod 700 "$dir"
    umask 077
    if [ ! -s "$dir/admin.pass" ]; then
      head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n' > "$dir/admin.pass"
    fi
    # libpq's password file: the cloud and the harness read it, nobody else.
    printf '127.0.0.1:*:*:%s:%s\n' "$ADMIN" "$(cat "$dir/admin.pass")" > "$dir/pgpass"
    chmod 600 "$dir/pgpass" "$dir/admin.pass"
    mkdir -p "$dir/cluster" "$dir/socket"
    if [ "$(id -u)" = 0 ]; then
      # The postgres account must reach its folders; the parent stays closed to others.
      chmod 711 "$dir"
      chown postgres:postgres "$dir/cluster" "$dir/socket"
      install -m 600 -o postgres -g postgres "$dir/admin.pass" "$dir/cluster.pwfile"
    else
      install -m 600 "$dir/admin.pass" "$dir/cluster.pwfile"
    fi
    as_owner "$PGBIN/initdb" -D "$dir/cluster" -U "$ADMIN" --pwfile="$dir/cluster.pwfile" \
      --auth-local=scram-sha-256 --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
      || { cat "$dir/initdb.log" >&2; exit 1; }
    rm -f "$dir/cluster.pwfile"
    ;;
  start)
    port="$3"
    as_owner "$PGBIN/pg_ctl" -D "$dir/cluster" -l "$dir/cluster/postgres.log" -w -t 60 \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $dir/socket -c fsync=${NERITH_PG_FSYNC:-on} -c max_connections=200 -c wal_level=logical" \
      start >/dev/null || { tail -n 30 "$dir/cluster/postgres.log" >&2; exit 1; }
    ;;
  stop)
    if [ -f "$dir/cluster/postmaster.pid" ]; then
      as_owner "$PGBIN/pg_ctl" -D "$dir/cluster" -m fast -w -t 60 stop >/dev/null || true
    fi
    ;;
  url)
    port="$3"
    printf 'host=127.0.0.1 port=%s dbname=postgres user=%s passfile=%s\n' "$port" "$ADMIN" "$dir/pgpass"
    ;;
  *) echo "pg.sh: unknown command $cmd" >&2; exit 2 ;;
esac
