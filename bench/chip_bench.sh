#!/bin/bash
# Times GO on a program that keeps the chip busy: timer 0 interrupts about
# every 1000 machine cycles (mode 1, reloaded by its handler) while the
# main loop sends bytes through the serial port in mode 1 (timer 1 as the
# baud clock, 96 cycles a bit) and polls TI. KORVEL runs it in batch mode
# with CHIP 8051, s51 (sdcc-ucsim) with -t 8051 in the same run; both
# whole processes, from start to the stop at the final SJMP $.
#
# The machine cycles differ a little: s51 enters an interrupt in 1 cycle
# where the chip takes 2, and sets TI after ten bit times from the write
# where the chip waits for the 10th rollover of its divide-by-16 counter.
#
# Each pass sends 256 bytes; the rounds repeat the passes, so that the
# run is long enough for KORVEL's time to be read to a few per cent. Times
# are read from the kernel's accounting to the millisecond (bash's time),
# and each figure is the median of the runs.
#
# Usage: bench/chip_bench.sh [path/to/korvel] [passes, hex 01-FF] [runs] [rounds, hex 01-FF]
set -euo pipefail
korvel=$(realpath "${1:-build/korvel}")
outer=${2:-FF}
runs=${3:-3}
rounds=${4:-04}
. "$(dirname "$0")/side_by_side.sh"

vectors="02 01 00"
timer0Vector="02 02 00"
main="75 89 21 75 8D FD 75 8B FD 75 8C FC 75 8A 18 75 98 40 D2 8E D2 8C 75 A8 82 7D $rounds 7F $outer"
main+=" 7E 00 F5 99 30 99 FD C2 99 04 DE F6 DF F2 DD EE 80 FE"
handler="75 8C FC 75 8A 1E 05 30 32"
stop=012D

{
  # shellcheck disable=SC2086
  hexRecord 0 $vectors
  # shellcheck disable=SC2086
  hexRecord 11 $timer0Vector
  # shellcheck disable=SC2086
  hexRecord 256 $main
  # shellcheck disable=SC2086
  hexRecord 512 $handler
  echo ":00000001FF"
} >"$work/prog.ihx"

cat >"$work/korvel.in" <<EOF2
CHIP 8051
LOAD $work/prog.ihx
GO 0 TO $stop
IBYTE 30
EXIT
EOF2

median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }
TIMEFORMAT='%3R %3U %3S'
timed() { { time "$@" 2>&3; } 3>&2 2>"$work/time"; }
takeTimes() {
  read -r wall user system <"$work/time"
  walls+=("$wall")
  cpus+=("$(echo "$user + $system" | bc -l)")
}

walls=() cpus=()
for ((i = 0; i < runs; i++)); do
  (cd "$work" && timed "$korvel" <"$work/korvel.in" >"$work/korvel.out")
  takeTimes
done
korvelWall=$(median "${walls[@]}") korvelCpu=$(median "${cpus[@]}")
korvelCycles=$(korvelCycles "$work/korvel.out")

walls=() cpus=()
for ((i = 0; i < runs; i++)); do
  s51ToStop "$work" "$work/prog.ihx" "$stop" "0x30 0x30" -S out=/dev/null
  takeTimes
done
s51Wall=$(median "${walls[@]}") s51Cpu=$(median "${cpus[@]}")
s51Cycles=$(s51Cycles "$work/s51.out")

printf 'program: %d machine cycles in KORVEL (s51: %d), %d bytes sent\n' "$korvelCycles" "$s51Cycles" \
  $((0x$rounds * 0x$outer * 256))
rate() { echo "$1 / $2 / 1000000" | bc -l; }
printf '%-8s %8s %8s %14s   (whole process, median of %d)\n' "" "wall s" "CPU s" "M cycles/CPU s" "$runs"
printf '%-8s %8.3f %8.3f %14.1f\n' KORVEL "$korvelWall" "$korvelCpu" "$(rate "$korvelCycles" "$korvelCpu")"
printf '%-8s %8.3f %8.3f %14.1f\n' s51 "$s51Wall" "$s51Cpu" "$(rate "$s51Cycles" "$s51Cpu")"
printf 'ratio    %8.1f %8.1f\n' "$(echo "$s51Wall / $korvelWall" | bc -l)" "$(echo "$s51Cpu / $korvelCpu" | bc -l)"
echo "KORVEL ticks (30h): $(grep -A1 'IBYTE 30' "$work/korvel.out" | tail -1)"
echo "s51    ticks (30h): $(grep -i '^0x30' "$work/s51.out" | head -1)"
