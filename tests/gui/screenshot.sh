#!/usr/bin/env bash
# Screenshots of the main window under Xvfb, at scale factors 1 and 2, for a person to look
# at (nothing is judged). Usage: tests/gui/screenshot.sh [build folder] [output folder]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build/release}"
out="${2:-$PWD/screenshots}"
program="$build/src/gui/lanternwick"
[[ -x "$program" ]] || { echo "no program at $program (build first)" >&2; exit 1; }
mkdir -p "$out"

# A private home, so the screenshots show a first start and leave the user's settings alone.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" LANTERNWICK_HOME="$scratch/keys"
export XDG_RUNTIME_DIR="$scratch/run" TMPDIR="$scratch"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

for scale in 1 2; do
  size=$((700 * scale))x$((600 * scale))x24
  QT_SCALE_FACTOR=$scale xvfb-run -a -s "-screen 0 $size" bash -c '
    "$1" & pid=$!
    sleep 4
    xwd -root -silent > "$2"
    kill $pid; wait $pid 2>/dev/null || true
  ' _ "$program" "$scratch/shot.xwd"
  python3 "$here/xwd2png.py" "$scratch/shot.xwd" "$out/lanternwick-scale$scale.png"
  echo "==> $out/lanternwick-scale$scale.png"
done
