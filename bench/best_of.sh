# Sourced by the batch-mode benchmarks.
# bestOf RUNS INPUT OUTPUT COMMAND...: runs COMMAND RUNS times with standard
# input from INPUT and standard output to OUTPUT, and prints the best
# wall-clock seconds of the runs.
bestOf() {
  runs=$1 input=$2 output=$3
  shift 3
  best=""
  i=0
  while [ "$i" -lt "$runs" ]; do
    start=$(date +%s.%N)
    "$@" <"$input" >"$output"
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" -eq 1 ]; then best=$t; fi
    i=$((i + 1))
  done
  echo "$best"
}
