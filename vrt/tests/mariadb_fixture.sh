#!/usr/bin/env bash
# Starts or stops a private MariaDB server for the report store's tests:
#   mariadb_fixture.sh start|stop <folder>
# start: a fresh data folder, mariadbd on 127.0.0.1 at a free port, a user with a random
# password that may create and use databases named vrt_*; <folder>/env then holds
# "host port user password", one a line. stop: shuts the server down and removes the folder.
set -euo pipefail
action=$1
dir=$2

stop_server() {
  if [ -f "$dir/mariadbd.pid" ]; then
    local pid
    pid=$(cat "$dir/mariadbd.pid")
    kill "$pid" 2>/dev/null || true
    local deadline=$((SECONDS + 120))
    while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
      sleep 0.1
    done
  fi
}

if [ "$action" = stop ]; then
  stop_server
  rm -rf "$dir"
  exit 0
fi

stop_server
rm -rf "$dir"
mkdir -p "$dir/data"
runas=()
[ "$(id -u)" = 0 ] && runas=(--user=root)
mariadb-install-db --no-defaults "${runas[@]}" --datadir="$dir/data" --auth-root-authentication-method=socket \
  --skip-test-db >"$dir/install.log" 2>&1

# A free port: bind port 0 and read back what the system chose.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mariadbd --no-defaults "${runas[@]}" --datadir="$dir/data" --socket="$dir/mariadbd.sock" --port="$port" \
  --bind-address=127.0.0.1 --pid-file="$dir/mariadbd.pid" --log-error="$dir/error.log" --skip-log-bin \
  --innodb-buffer-pool-size=32M --character-set-server=utf8mb4 --collation-server=utf8mb4_bin </dev/null \
  >/dev/null 2>&1 &
server=$!
# Ready when it answers; a busy machine may take a while to start it, so wait generously (but
# not for a server that has already given up).
deadline=$((SECONDS + 120))
until mariadb-admin --no-defaults --socket="$dir/mariadbd.sock" -uroot ping >/dev/null 2>&1; do
  if ! kill -0 "$server" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
    cat "$dir/error.log" >&2 || true
    echo "mariadbd did not start" >&2
    exit 1
  fi
  sleep 0.1
done
password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
mariadb --no-defaults --socket="$dir/mariadbd.sock" -uroot <<SQL
CREATE USER 'vrt'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON \`vrt\\_%\`.* TO 'vrt'@'127.0.0.1';
SQL
printf '127.0.0.1\n%s\nvrt\n%s\n' "$port" "$password" >"$dir/env"
