#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour
# sanitizers) in build-fuzz/ and runs each for a bounded time, starting from
# the seeds in fuzz/corpus/. A crash, a sanitizer report, a leak or an input
# that takes longer than the per-input limit fails the run (exit status not
# 0); the input that did it is left in build-fuzz/artifacts/.
#   bash fuzz/run.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
seconds="${1:-60}"
# Absolute: the targets work in a directory of their own.
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S . -B "$build" -DKORVEL_FUZZ=ON -DKORVEL_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_session fuzz_object fuzz_debug_file
mkdir -p "$build/artifacts"
for target in session object debug_file; do
  # The seeds stay as committed; what the run finds grows a copy of them.
  work="$build/corpus-$target"
  mkdir -p "$work"
  echo "fuzzing $target for ${seconds}s"
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "$work" "$root/fuzz/corpus/$target"
done
