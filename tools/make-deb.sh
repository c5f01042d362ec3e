#!/usr/bin/env bash
# Builds the Debian package in Release with CPack: build/deb/lanternwick_VERSION_amd64.deb.
# Install it with: sudo apt install ./build/deb/lanternwick_VERSION_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

build=build/deb
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DLW_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/lanternwick_*.deb
