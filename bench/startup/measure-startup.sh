#!/usr/bin/env bash
# How long Cuiyu Sorter takes from start until its main window is on screen, with no network at
# all (the program runs in a network namespace of its own) and, second, with a site that accepts
# the probe's connection and never answers. The goal is under 1 s in both: the site probe must
# never hold the window back. Prints the times; it judges nothing and is no test.
#   bench/startup/measure-startup.sh [PATH/TO/cuiyu-sorter] [RUNS]
# Needs Xvfb, xdotool and unshare (run as root, or where user namespaces are allowed).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-$root/build/release/app/cuiyu-sorter}
runs=${2:-5}
if [ ! -x "$program" ]; then
  echo "no program at $program (build it first, e.g. scripts/build.sh release)" >&2
  exit 2
fi

work=$(mktemp -d)
display=":$((100 + RANDOM % 800))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done

export QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --no-first-run"
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
namespace=(unshare --net)
if [ "$(id -u)" -ne 0 ]; then
  namespace=(unshare --net --map-root-user)
fi
title="翠羽电媒排序软件 V1.1"

# One start: the program inside its own network namespace (setup: commands run there first, not
# counted); prints the milliseconds from its start until its main window is viewable.
measure() {
  local setup=$1
  local start end pid
  rm -f "$work/started"
  XDG_CONFIG_HOME=$work/config "${namespace[@]}" \
    sh -c "$setup date +%s%N >\"$work/started\"; exec \"\$0\"" "$program" >/dev/null 2>&1 &
  pid=$!
  # Polled every 10 ms (xdotool's own --sync waits half a second between looks).
  local deadline=$(($(date +%s) + 30))
  until xdotool search --onlyvisible --name "$title" >/dev/null 2>&1; do
    if [ "$(date +%s)" -gt "$deadline" ]; then
      echo "window never showed" >&2
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      return 1
    fi
    sleep 0.01
  done
  end=$(date +%s%N)
  start=$(cat "$work/started")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ -f "$work/server.pid" ]; then
    kill "$(cat "$work/server.pid")" 2>/dev/null || true
    rm -f "$work/server.pid"
  fi
  echo $(((end - start) / 1000000))
}

report() {
  local name=$1
  shift
  local times=("$@")
  local sorted
  sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  local median fastest
  median=$(echo "$sorted" | sed -n "$(((${#times[@]} + 1) / 2))p")
  fastest=$(echo "$sorted" | head -1)
  # The fastest run is the least disturbed by whatever else the machine does.
  printf '%-26s runs: %s ms; median %s ms, fastest %s ms (goal: under 1000 ms)\n' "$name" \
    "${times[*]}" "$median" "$fastest"
}

mkdir -p "$work/config/Cuiyu"

# 1. No network: not even a loopback interface; the default site address.
rm -f "$work/config/Cuiyu/cuiyu-sorter.ini"
times=()
for _ in $(seq "$runs"); do times+=("$(measure "")"); done
report "no network" "${times[@]}"

# 2. Loopback only, and the site is a server there that accepts and never answers.
port=8765
printf '[Online]\nSiteAddress=http://127.0.0.1:%s\n' "$port" >"$work/config/Cuiyu/cuiyu-sorter.ini"
silent="ip link set lo up; python3 -c 'import socket,time
s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind((\"127.0.0.1\", $port)); s.listen(8); c=[]
while True: c.append(s.accept())' & echo \$! >\"$work/server.pid\"; sleep 0.3;"
times=()
for _ in $(seq "$runs"); do times+=("$(measure "$silent")"); done
report "site that never answers" "${times[@]}"
