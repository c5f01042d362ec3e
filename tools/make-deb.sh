#!/usr/bin/env bash
# Builds the Debian package in Release with CPack: build/deb/lanternwick_VERSION_amd64.deb.
# Install it with: sudo apt install ./build/deb/lanternwick_VERSION_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

build=build/deb
# Debian's own compiler and linker flags, hardening included (dpkg-buildflags from dpkg-dev).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# Debian 12's dpkg does not add these two yet (later releases do): stack clash protection, and
# control-flow protection where the compiler knows it for the machine (x86).
extra=-fstack-clash-protection
if echo 'int main(void){return 0;}' | ${CC:-cc} -fcf-protection -x c -o /dev/null - 2>/dev/null; then
  extra+=" -fcf-protection"
fi
export DEB_CFLAGS_MAINT_APPEND=$extra DEB_CXXFLAGS_MAINT_APPEND=$extra
flags() { echo "$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get "$1")"; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DLW_BENCH=OFF \
  -DCMAKE_STRIP="$PWD/tools/strip-like-debian.sh" \
  -DCMAKE_C_FLAGS="$(flags CFLAGS)" -DCMAKE_CXX_FLAGS="$(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/lanternwick_*.deb
