#!/bin/sh
# Times full-64-KB listings in batch mode with the transcript going to a
# file: CDUMP, XBYTE, DDUMP and PBYTE of 0000h-FFFFh (each after filling the
# memory, which the second line measures alone), and a FILL and an XBYTE
# write of the whole memory. Reports wall-clock seconds per run (best
# of the given number of runs, default 5).
# Usage: bench/dump_bench.sh [path/to/korvel] [runs]
set -eu
korvel=${1:-build/korvel}
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/best_of.sh"

measure() {
  label=$1
  script=$2
  printf '%s\nEXIT\n' "$script" >"$work/in.txt"
  best=$(bestOf "$runs" "$work/in.txt" "$work/out.txt" "$korvel")
  printf '%-28s %8.3f s  %7d lines  %9d bytes\n' "$label" "$best" \
    "$(wc -l <"$work/out.txt")" "$(wc -c <"$work/out.txt")"
}

measure "start and exit only" ""
# Memories filled first with a mix of control codes, ASCII and PC graphics,
# so the character columns carry multi-byte UTF-8 as they do on real code.
mix="20,41,7F,B2,C4,FF,0,1F,80,E0,3A,DB"
measure "FILL + XBYTE fill only" "FILL 0 TO FFFF = $mix
XBYTE 0 TO FFFF = $mix"
measure "CDUMP 0 TO FFFF" "FILL 0 TO FFFF = $mix
CDUMP 0 TO FFFF"
measure "XBYTE 0 TO FFFF" "XBYTE 0 TO FFFF = $mix
XBYTE 0 TO FFFF"
measure "DDUMP 0 TO FFFF" "XBYTE 0 TO FFFF = $mix
DDUMP 0 TO FFFF"
measure "PBYTE 0 TO FFFF" "XBYTE 0 TO FFFF = $mix
PBYTE 0 TO FFFF"
measure "FILL 0 TO FFFF = 1,2,3" "FILL 0 TO FFFF = 1,2,3"
measure "XBYTE 0 TO FFFF = 5A,A5" "XBYTE 0 TO FFFF = 5A,A5"
