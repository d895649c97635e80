#!/usr/bin/env bash
# Builds KORVEL and starts it in this terminal.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
echo "Building KORVEL in build/ (the first build takes a little while)..."
# No KORVEL_TESTS=OFF here: build/ is also where the tests are built, and
# the cached switch would leave later builds there without them. The
# configure step says something only when it fails; the build shows its
# progress.
if ! configured=$(cmake -S . -B build -DCMAKE_BUILD_TYPE=Release 2>&1); then
  echo "$configured"
  exit 1
fi
cmake --build build -j"$(nproc)" --target korvel korvel-pod
exec ./build/korvel "$@"
