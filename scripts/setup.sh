#!/usr/bin/env bash
# Installs what building and testing KORVEL needs, from Debian's packages.
# As root it installs what is missing; otherwise it prints the one line that does.
set -euo pipefail

# clang and libclang-rt-14-dev (its libFuzzer and sanitizer runtimes) build
# the fuzz targets of fuzz/. lcov's genhtml reads the coverage tracefiles
# and gtkwave's vcd2fst the waveforms in the tests.
packages=(cmake g++ make libgtest-dev libgmock-dev libcli11-dev tmux sdcc sdcc-ucsim as31 dis51 srecord
          clang libclang-rt-14-dev lcov gtkwave)
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

line="apt-get update && apt-get install -y ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null
  apt-get install -y -q "${missing[@]}" >/dev/null
else
  echo "KORVEL needs these packages; as root run:"
  echo "  $line"
  exit 1
fi
