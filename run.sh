#!/usr/bin/env bash
# Builds KORVEL and starts it in this terminal.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
# No KORVEL_TESTS=OFF here: build/ is also where the tests are built, and
# the cached switch would leave later builds there without them.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target korvel korvel-pod >/dev/null
exec ./build/korvel "$@"
