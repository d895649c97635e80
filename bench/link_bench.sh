#!/bin/sh
# Times the serial link in batch mode against korvel-pod on a pseudo-terminal
# (which has no real line speed: the figures are the host's own polls and
# delays, not the bits on a wire). Each line is a whole korvel process:
# start and exit alone, the handshake with the pod, the handshake with no pod
# on the line (the pod at another speed hears nothing), the search over all
# four speeds to a pod at 9600, and a read and a write of user data on the
# pod after a handshake (4 KB read; 1 KB written, each byte read back).
# Reports wall-clock seconds, best of the given number of runs (default 1:
# one pass takes about a minute), and the prompt the run ended at.
# Last, with the pod answering at the pace of a real 9600-baud 8N2 line
# (korvel-pod --wire), a DDUMP of 4 KB of user data: its bytes per second
# (the handshake's time taken off) against the line's limit of 436 bytes/s,
# one 11-bit byte each way per data byte.
# Usage: bench/link_bench.sh [path/to/korvel] [runs]
set -eu
korvel=${1:-build/korvel}
runs=${2:-1}
pod=$(dirname "$korvel")/korvel-pod
work=$(mktemp -d)
podPid=""
cleanup() {
  if [ -n "$podPid" ]; then kill "$podPid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/best_of.sh"

# The pod prints the name of its line as its first output line.
startPod() {
  rm -f "$work/pod.txt"
  "$pod" "$@" >"$work/pod.txt" &
  podPid=$!
  tries=0
  while [ ! -s "$work/pod.txt" ] && [ "$tries" -lt 50 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  line=$(head -n 1 "$work/pod.txt")
}

stopPod() {
  kill "$podPid" 2>/dev/null || true
  wait "$podPid" 2>/dev/null || true
  podPid=""
}

measure() {
  label=$1
  script=$2
  printf '%s\nEXIT\n' "$script" >"$work/in.txt"
  best=$(bestOf "$runs" "$work/in.txt" "$work/out.txt" env KORVEL_COM1="$line" "$korvel")
  printf '%-34s %8.3f s  %s\n' "$label" "$best" "$(tail -n 1 "$work/out.txt" | cut -c1-6)"
}

# The data lines of a DDUMP list 16 bytes each.
dumpRate() {
  printf 'BAUD 9600\nEXIT\n' >"$work/in.txt"
  handshake=$(bestOf "$runs" "$work/in.txt" "$work/out.txt" env KORVEL_COM1="$line" "$korvel")
  printf 'BAUD 9600\nDDUMP 1000 LEN 1000\nEXIT\n' >"$work/in.txt"
  whole=$(bestOf "$runs" "$work/in.txt" "$work/out.txt" env KORVEL_COM1="$line" "$korvel")
  rows=$(grep -c '^1[0-9A-F][0-9A-F]0H' "$work/out.txt" || true)
  rate=$(echo "4096 / ($whole - $handshake)" | bc -l)
  printf '%-34s %8.1f bytes/s  %5.1f %% of 436  (%s rows, ended at %s)\n' "DDUMP 4 KB on a 9600-baud wire" \
    "$rate" "$(echo "$rate * 100 / 436.36" | bc -l)" "$rows" "$(tail -n 1 "$work/out.txt" | cut -c1-6)"
}

startPod --speed 9600
measure "start and exit only" ""
measure "BAUD 9600, pod answers" "BAUD 9600"
measure "BAUD 1200, no pod at that speed" "BAUD 1200"
measure "BAUD AUTO, pod at 9600" "BAUD AUTO"
measure "BAUD 9600 + DDUMP 1000 LEN 1000" "BAUD 9600
DDUMP 1000 LEN 1000"
measure "BAUD 9600 + XBYTE 1000 LEN 400=5A" "BAUD 9600
XBYTE 1000 LEN 400 = 5A"
stopPod

startPod --speed 9600 --wire
dumpRate
stopPod
