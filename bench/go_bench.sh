#!/bin/bash
# Times GO on a CPU-bound program, end to end: a whole KORVEL process in
# batch mode that fills the program into code memory with FILL and runs
# GO 0 TO 18, against s51 (sdcc-ucsim) on the same program in the same run,
# from its start to its exit after the breakpoint at the same address.
# Both report the machine cycles they simulated, which must agree.
#
# The program: three nested DJNZ loops around an LCALL of a short body
# (MOV, ADDC, RLC, XRL to and from internal RAM, CPL of a bit, MOVX, RET):
# ten instructions per inner pass, 655,874 instructions per outer pass.
#
# Usage: bench/go_bench.sh [path/to/korvel] [outer passes, hex 01-FF] [runs] [setup]
# setup: KORVEL command lines run before GO, to time the loop with
# breakpoints or tracing on, e.g. 'BR0=FFF0' or 'TRACE ON' (s51 runs as is).
set -euo pipefail
korvel=${1:-build/korvel}
outer=${2:-10}
runs=${3:-3}
setup=${4:-}
. "$(dirname "$0")/side_by_side.sh"

main="90 40 00 75 30 00 75 31 00 7A $outer 79 00 78 00 12 00 20 D8 FB D9 F7 DA F3 80 FE"
body="E8 35 30 F5 30 33 62 31 B2 00 F0 22"
instructions=$((6 + 0x$outer * 655874))

{
  # shellcheck disable=SC2086
  hexRecord 0 $main
  # shellcheck disable=SC2086
  hexRecord 32 $body
  echo ":00000001FF"
} >"$work/prog.ihx"

commaList() { echo "$*" | tr ' ' ','; }
cat >"$work/korvel.in" <<EOF
FILL 0 TO 19 = $(commaList $main)
FILL 20 TO 2B = $(commaList $body)
$setup
GO 0 TO 18
IBYTE 30 TO 31
EXIT
EOF

# Best wall-clock and best CPU (user + system) seconds over the runs: on a
# loaded machine the CPU figure is the steadier one.
best() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc -l)" -eq 1 ]; then echo "$2"; else echo "$1"; fi; }
timed() { /usr/bin/time -f '%e %U %S' -o "$work/time" "$@"; }
takeTimes() {
  read -r wall user system <"$work/time"
  wallBest=$(best "$wallBest" "$wall")
  cpuBest=$(best "$cpuBest" "$(echo "$user + $system" | bc -l)")
}

wallBest="" cpuBest=""
for ((i = 0; i < runs; i++)); do
  timed "$korvel" <"$work/korvel.in" >"$work/korvel.out"
  takeTimes
done
korvelWall=$wallBest korvelCpu=$cpuBest
korvelCycles=$(korvelCycles "$work/korvel.out")

wallBest="" cpuBest=""
for ((i = 0; i < runs; i++)); do
  s51ToStop "$work" "$work/prog.ihx" 18 "0x30 0x31"
  takeTimes
done
s51Wall=$wallBest s51Cpu=$cpuBest
s51Cycles=$(s51Cycles "$work/s51.out")

printf 'program: %d instructions, %d machine cycles (s51: %d)\n' "$instructions" "$korvelCycles" "$s51Cycles"
rate() { echo "$instructions / $1 / 1000000" | bc -l; }
printf '%-8s %8s %8s %12s %12s   (whole process, best of %d)\n' "" "wall s" "CPU s" "M instr/s" "M instr/CPU s" "$runs"
printf '%-8s %8.3f %8.3f %12.1f %12.1f\n' KORVEL "$korvelWall" "$korvelCpu" "$(rate "$korvelWall")" "$(rate "$korvelCpu")"
printf '%-8s %8.3f %8.3f %12.1f %12.1f\n' s51 "$s51Wall" "$s51Cpu" "$(rate "$s51Wall")" "$(rate "$s51Cpu")"
printf 'ratio    %8.1f %8.1f\n' "$(echo "$s51Wall / $korvelWall" | bc -l)" "$(echo "$s51Cpu / $korvelCpu" | bc -l)"
echo "KORVEL 30h-31h: $(grep -A1 'IBYTE 30' "$work/korvel.out" | tail -1)"
echo "s51    30h-31h: $(grep -i '^0x30' "$work/s51.out" | head -1)"
if [ "$korvelCycles" -ne "$s51Cycles" ]; then
  echo "cycle counts differ" >&2
  exit 1
fi
