#!/bin/bash
# GO with a waveform recording in the 8051 model, beside a plain GO, on the
# chip workload of the simulator benchmark (chip.c: CRC-16 rounds under a
# timer 0 interrupt every 200 cycles and a serial port that sends without
# a break; build it with `cmake --build build --target bench_programs`).
# Every run is a whole KORVEL process in batch mode that stops at the run
# limit, so that each row does the same work:
#   quiet   eight signals that change seldom (ports, SCON, IE, IP, PCON):
#           the cost of looking
#   busy    eight signals with the serial line and the flags that the
#           interrupts and the port change all the time (TXD, TCON, ...)
#   counts  eight signals with TL0 and TL1 running, a change every cycle
#           each (file output), over a tenth of the cycles
# The figures are CPU seconds (user + system), the median of the runs,
# pinned to one core where taskset is there.
#
# Usage: bench/chip_report_bench.sh [path/to/korvel] [path/to/chip.ihx] [runs] [machine cycles]
set -euo pipefail
korvel=$(realpath "${1:-build/korvel}")
program=$(realpath "${2:-build/bench/chip.ihx}")
runs=${3:-3}
cycles=${4:-100000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pin=()
if command -v taskset >/dev/null; then pin=(taskset -c "${KORVEL_BENCH_CPU:-3}"); fi

TIMEFORMAT='%3U %3S'
median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }

# cpuSeconds LIMIT SETUP: the median CPU seconds of GO 0 after SETUP.
cpuSeconds() {
  local limit=$1 setup=$2 times=()
  printf 'CHIP 8051\nLOAD %s\n%s\nGO 0\nVCD OFF\nEXIT\n' "$program" "$setup" >"$work/korvel.in"
  for ((i = 0; i < runs; i++)); do
    # Bash's time reads the kernel's accounting to the millisecond. The run
    # limit ends the session with status 3: expected here.
    (cd "$work" && { time "${pin[@]}" "$korvel" --max-cycles "$limit" <"$work/korvel.in" >"$work/korvel.out" 2>&3; } \
      3>&2 2>"$work/time") || true
    read -r user system <"$work/time"
    times+=("$(echo "$user + $system" | bc -l)")
  done
  median "${times[@]}"
}

quiet="P0 P1 P2 P3 SCON IE IP PCON"
busy="P1 P3 TXD SCON IE TCON TF0 TI"
counts="TL0 TL1 TH0 P1 TXD SCON IE TCON"
printf '%-8s %12s %8s %10s %8s   (CPU s, median of %d)\n' "" "cycles" "plain" "recording" "x plain" "$runs"
row() {
  local name=$1 limit=$2 signals=$3
  local plain recorded
  plain=$(cpuSeconds "$limit" "")
  recorded=$(cpuSeconds "$limit" "VCD W.VCD $signals")
  local size
  size=$(stat -c %s "$work/W.VCD")
  printf '%-8s %12d %8.3f %10.3f %8.2f   %s (%d MB)\n' "$name" "$limit" "$plain" "$recorded" \
    "$(echo "$recorded / $plain" | bc -l)" "$signals" $((size / 1000000))
}
row quiet "$cycles" "$quiet"
row busy "$cycles" "$busy"
row counts $((cycles / 10)) "$counts"
