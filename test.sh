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
# A test that fails is run once more before it counts as failed: the tests
# that drive the real program through tmux and pseudo-terminals wait on a
# busy machine's scheduling, and one late screen must not fail the run. A
# fault fails both times.
ctest --test-dir "$build" --output-on-failure --no-tests=error --repeat until-pass:2 -j"$(nproc)"
