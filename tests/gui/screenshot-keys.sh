#!/usr/bin/env bash
# Pictures of the key window's pages (key list, key creation, password prompt) in English and
# French under Xvfb, at scale factors 1 and 2, for a person to look at (nothing is judged).
# Usage: tests/gui/screenshot-keys.sh [build folder] [output folder]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build/release}"
out="${2:-$PWD/screenshots}"
shots="$build/tests/gui/keywindow-shots"
[[ -x "$shots" ]] || { echo "no program at $shots (build with tests first)" >&2; exit 1; }
mkdir -p "$out"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run"
export TMPDIR="$scratch"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

for scale in 1 2; do
  QT_SCALE_FACTOR=$scale xvfb-run -a -s "-screen 0 $((700 * scale))x$((600 * scale))x24" \
    "$shots" "$out/scale$scale"
  ls "$out/scale$scale"/*.png | sed 's/^/==> /'
done
