# Sourced by the benchmarks that run one program in KORVEL and in s51
# (sdcc-ucsim) side by side: the program as Intel HEX, s51 run to a
# breakpoint, and the machine cycles each reports. Sourcing it makes the
# scratch folder `work`, which goes at exit, with an s51 still running.

work=$(mktemp -d)
s51_pid=""
cleanup() {
  if [ -n "$s51_pid" ]; then kill "$s51_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# hexRecord ADDRESS BYTE...: one Intel HEX data record of the bytes (two
# hex digits each) at ADDRESS.
hexRecord() {
  local address=$1
  shift
  local sum=$(($# + (address >> 8) + (address & 255)))
  local line
  line=$(printf ':%02X%04X00' $# "$address")
  for byte in "$@"; do
    line+=$byte
    sum=$((sum + 0x$byte))
  done
  printf '%s%02X\n' "$line" $(((256 - sum % 256) % 256))
}

# s51ToStop WORK PROGRAM STOP DUMP [S51 OPTION...]: runs s51 -t 8051 on
# PROGRAM through the caller's `timed`, from its start to the breakpoint at
# STOP (hex digits), then dumps internal RAM DUMP (e.g. "0x30 0x31") and
# quits; its output goes to WORK/s51.out. s51 takes its commands from a
# pipe that stays open until it is told to quit, and "run" returns at once,
# so this waits for the stop message. s51_pid names the process meanwhile,
# for the caller's clean-up.
s51ToStop() {
  local work=$1 program=$2 stop=$3 dump=$4
  shift 4
  rm -f "$work/s51.fifo"
  mkfifo "$work/s51.fifo"
  timed s51 -t 8051 "$@" -b "$program" <"$work/s51.fifo" >"$work/s51.out" 2>&1 &
  s51_pid=$!
  exec 3>"$work/s51.fifo"
  printf 'break 0x%s\nrun\n' "$stop" >&3
  until grep -q "Stop at" "$work/s51.out"; do
    sleep 0.005
    kill -0 "$s51_pid" 2>/dev/null || { echo "s51 ended early" >&2; exit 1; }
  done
  printf 'dump iram %s\nquit\n' "$dump" >&3
  exec 3>&-
  wait "$s51_pid" || true
  s51_pid=""
}

# korvelCycles FILE: the machine cycles of the last Time= in KORVEL's output.
korvelCycles() {
  local sec ms us
  read -r sec ms us <<<"$(sed -n 's/.*Time=\([0-9]*\)s \([0-9]*\)ms \([0-9]*\)mks.*/\1 \2 \3/p' "$1" | tail -1)"
  echo $((sec * 1000000 + ms * 1000 + us))
}

# s51Cycles FILE: the machine cycles s51 reports it simulated (12 ticks
# each).
s51Cycles() {
  local ticks
  ticks=$(sed -n 's/^Simulated \([0-9]*\) ticks.*/\1/p' "$1" | tail -1)
  echo $((ticks / 12))
}
