#!/usr/bin/env bash
# Builds KORVEL and starts it in this terminal.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKORVEL_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target korvel korvel-pod >/dev/null
exec ./build/korvel "$@"
