#!/usr/bin/env bash
# Screenshots under Xvfb, for a person to look at (nothing is judged): the main window in
# English and in French and the About box, each at scale factors 1 and 2.
# Usage: tests/gui/screenshot.sh [build folder] [output folder]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build/release}"
out="${2:-$PWD/screenshots}"
program="$build/src/gui/lanternwick"
[[ -x "$program" ]] || { echo "no program at $program (build first)" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "xdotool is needed for the About box" >&2; exit 1; }
mkdir -p "$out"

# A private home, so the screenshots leave the user's settings alone.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/data" LANTERNWICK_HOME="$scratch/keys"
export XDG_RUNTIME_DIR="$scratch/run" TMPDIR="$scratch"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

# shot NAME SCALE TONGUE [xdotool keys to type once the window is up]
shot() {
  local name="$1" scale="$2" tongue="$3"
  shift 3
  export XDG_CONFIG_HOME="$scratch/config-$name-$scale"
  mkdir -p "$XDG_CONFIG_HOME/Lanternwick_QUERNSTONE"
  printf '[General]\nPassword=0\nType%%20of%%20Cipher=1\nTongue=%s\n' "$tongue" \
    > "$XDG_CONFIG_HOME/Lanternwick_QUERNSTONE/Lanternwick_QUERNSTONE.conf"
  local size=$((700 * scale))x$((600 * scale))x24
  QT_SCALE_FACTOR=$scale xvfb-run -a -s "-screen 0 $size" bash -c '
    program="$1" dump="$2"; shift 2
    "$program" & pid=$!
    sleep 4
    # No window manager gives the window the focus; without it the window never activates.
    xdotool search --name "^Lanternwick\$" windowfocus
    sleep 1
    for keys in "$@"; do xdotool key --delay 300 $keys; sleep 1; done
    # A box opened from the window is taken alone: without a window manager, a dump of the
    # whole screen shows a second window black.
    if [[ $# -gt 0 ]]; then xwd -id "$(xdotool getwindowfocus)" -silent > "$dump"; else xwd -root -silent > "$dump"; fi
    kill $pid; wait $pid 2>/dev/null || true
  ' _ "$program" "$scratch/shot.xwd" "$@"
  python3 "$here/xwd2png.py" "$scratch/shot.xwd" "$out/$name-scale$scale.png"
  echo "==> $out/$name-scale$scale.png"
}

for scale in 1 2; do
  shot lanternwick-english "$scale" 1
  shot lanternwick-french "$scale" 2
  # "?" is the third menu: open the first with its accelerator, move right twice, then
  # down from Help to About.
  shot about-box "$scale" 1 "alt+o" "Right Right" "Down Return"
done
