#!/usr/bin/env bash
# Runs a command with a throwaway PostgreSQL cluster on a free loopback port, started as the
# postgres user and stopped (and removed) afterwards, whatever the command does. The command
# finds it in SF_TEST_POSTGRES ("postgresql://postgres@127.0.0.1:PORT").
#   bash scripts/with-postgres.sh ctest --test-dir build/release -j5
# Without PostgreSQL's programs the command runs without the variable (its tests skip).
set -euo pipefail
PGBIN="${PGBIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)}"
if [ -z "$PGBIN" ] || [ ! -x "$PGBIN/initdb" ]; then
  echo "with-postgres: no PostgreSQL found; running without it" >&2
  exec "$@"
fi

# The cluster belongs to the postgres user: as root through runuser, otherwise through sudo;
# a user without sudo runs it as themself (PostgreSQL refuses only root).
if [ "$(id -un)" = postgres ]; then AS=(env)
elif [ "$(id -u)" -eq 0 ]; then AS=(runuser -u postgres --)
elif command -v sudo >/dev/null && sudo -n -u postgres true 2>/dev/null; then AS=(sudo -n -u postgres --)
else AS=(env)
fi

dir="$("${AS[@]}" mktemp -d /tmp/sf-pg-XXXXXX)"
stop() {
  "${AS[@]}" "$PGBIN/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  "${AS[@]}" rm -rf "$dir"
}
trap stop EXIT

# Trust on loopback only: a throwaway cluster that nothing else can reach. fsync off: the
# tests kill servers, not the machine (SF_PG_FSYNC=on for benchmarks that compare durable
# writes with SQLite's).
"${AS[@]}" "$PGBIN/initdb" -D "$dir/data" -U postgres --auth=trust --no-sync -E UTF8 >/dev/null
# A random high port; another one when it is taken.
started=""
for _ in 1 2 3 4 5 6 7 8; do
  port=$((20000 + RANDOM % 40000))
  if "${AS[@]}" "$PGBIN/pg_ctl" -D "$dir/data" -l "$dir/log" -w -t 30 \
    -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir -c fsync=${SF_PG_FSYNC:-off} -c max_connections=300" \
    start >/dev/null 2>&1; then
    started=1
    break
  fi
done
if [ -z "$started" ]; then
  echo "with-postgres: the cluster did not start:" >&2
  "${AS[@]}" tail -5 "$dir/log" >&2 || true
  exit 1
fi
echo "== PostgreSQL $("$PGBIN/postgres" --version | awk '{print $3}') on 127.0.0.1:$port"
export SF_TEST_POSTGRES="postgresql://postgres@127.0.0.1:$port"
set +e
"$@"
rc=$?
set -e
exit $rc
