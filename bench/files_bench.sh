#!/bin/sh
# Times the file commands on the full 64 KB in batch mode: SAVE of code
# memory 0000h-FFFFh, LOAD and XLOAD of that object file (656 content
# records, every byte shown as progress), CHECK over the whole memory and
# LOADD of a 64-KB raw file. Reports wall-clock seconds per run (best of
# the given number of runs, default 5), with start-up and exit measured
# alone for reference.
# Usage: bench/files_bench.sh [path/to/korvel] [runs]
set -eu
korvel=$(realpath "${1:-build/korvel}")
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/best_of.sh"
cd "$work"
# A start-up script of its own, so that start-up reports nothing.
: >korvel.ini

measure() {
  label=$1
  script=$2
  printf '%s\nEXIT\n' "$script" >in.txt
  best=$(bestOf "$runs" in.txt out.txt "$korvel")
  if grep -q ERROR out.txt; then echo "$label: the run reported an error" >&2; cat out.txt >&2; exit 1; fi
  printf '%-26s %8.3f s\n' "$label" "$best"
}

mix="20,41,7F,B2,C4,FF,0,1F,80,E0,3A,DB"
printf 'FILL 0 TO FFFF = %s\nSAVE ALL.OBJ TO FFFF\nEXIT\n' "$mix" | "$korvel" >/dev/null
head -c 65536 /dev/urandom >ALL.BIN

measure "start and exit only" ""
measure "FILL only" "FILL 0 TO FFFF = $mix"
measure "FILL + SAVE 0 TO FFFF" "FILL 0 TO FFFF = $mix
SAVE ALL.OBJ TO FFFF"
measure "LOAD ALL.OBJ" "LOAD ALL.OBJ"
measure "XLOAD ALL.OBJ" "XLOAD ALL.OBJ"
measure "FILL + CHECK 0 TO FFFF" "FILL 0 TO FFFF = $mix
CHECK 0 TO FFFF"
measure "LOADD ALL.BIN 0" "LOADD ALL.BIN 0"
