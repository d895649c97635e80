#!/bin/bash
# GO with the profile on and with a waveform recording, beside a plain GO
# and s51, on go_bench.sh's program. The waveform watches eight bytes the
# program never writes (the cost of looking) and then eight of which it
# writes two in its inner loop (the cost of the changes, written to a file
# in the run's directory).
#
# Usage: bench/report_bench.sh [path/to/korvel] [outer passes, hex 01-FF] [runs]
set -euo pipefail
korvel=${1:-build/korvel}
outer=${2:-FF}
runs=${3:-3}
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
quiet="P0 P1 P2 P3 TL0 TH0 SCON IE"
busy="P0 P1 P2 P3 TL0 TH0 30 31"
for setup in "" "PROFILE ON" "VCD $work/Q.VCD $quiet" "VCD $work/B.VCD $busy" \
  "PROFILE ON
VCD $work/Q.VCD $quiet"; do
  echo "== ${setup:-plain GO}" | tr '\n' ' '
  echo
  bash "$here/go_bench.sh" "$korvel" "$outer" "$runs" "$setup" | grep -E '^(KORVEL|s51|ratio) '
done
