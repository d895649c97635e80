#!/usr/bin/env bash
# Builds KORVEL with its tests and runs every test.
# KORVEL_SANITIZE=1 builds and runs them under the address and
# undefined-behaviour sanitizers, in build-sanitize/.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
build=build
options=(-DKORVEL_TESTS=ON)
if [ "${KORVEL_SANITIZE:-0}" = 1 ]; then
  build=build-sanitize
  options+=(-DKORVEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
fi
cmake -S . -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
# The tests that drive the real program through tmux and pseudo-terminals
# (label real-terminal) wait on a busy machine's scheduling: one that fails
# is run once more before it counts, so that one late screen does not fail
# the run (a fault fails both times). Every other test counts the first time:
# a fault that shows only now and then must fail the run.
status=0
ctest --test-dir "$build" --output-on-failure --no-tests=error -LE real-terminal -j"$(nproc)" || status=1
ctest --test-dir "$build" --output-on-failure --no-tests=error -L real-terminal --repeat until-pass:2 -j"$(nproc)" || status=1
exit $status
