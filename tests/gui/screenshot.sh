#!/usr/bin/env bash
# Screenshots under Xvfb, for a person to look at (nothing is judged): the main window in
# English and in French, the About box and the password's strength bar, each at scale
# factors 1 and 2.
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

# shot NAME SCALE TONGUE [xdotool keys to type once the window is up; "type:TEXT" types
# TEXT into the password field]. cipher=2 before it starts in symmetric mode, strong=1 with
# Options > Strong encryption checked.
shot() {
  local name="$1" scale="$2" tongue="$3"
  shift 3
  export XDG_CONFIG_HOME="$scratch/config-$name-$scale"
  mkdir -p "$XDG_CONFIG_HOME/Lanternwick_QUERNSTONE"
  printf '[General]\nPassword=0\nType%%20of%%20Cipher=%s\nTongue=%s\nStrong%%20Encryption=%s\n' \
    "${cipher:-1}" "$tongue" "${strong:-0}" > "$XDG_CONFIG_HOME/Lanternwick_QUERNSTONE/Lanternwick_QUERNSTONE.conf"
  local size=$((700 * scale))x$((600 * scale))x24
  QT_SCALE_FACTOR=$scale xvfb-run -a -s "-screen 0 $size" bash -c '
    program="$1" dump="$2" scale="$3"; shift 3
    "$program" & pid=$!
    sleep 4
    # No window manager gives the window the focus; without it the window never activates.
    xdotool search --name "^Lanternwick\$" windowfocus
    sleep 1
    for keys in "$@"; do
      if [[ $keys == type:* ]]; then
        # The password field, below the menu bar, wherever the window was placed.
        eval "$(xdotool search --name "^Lanternwick\$" getwindowgeometry --shell)"
        xdotool mousemove $((X + 120 * scale)) $((Y + 140 * scale)) click 1
        xdotool type --delay 50 "${keys#type:}"
      else
        xdotool key --delay 300 $keys
      fi
      sleep 1
    done
    # A box opened from the window is taken alone: without a window manager, a dump of the
    # whole screen shows a second window black.
    if [[ $# -gt 0 && $1 != type:* ]]; then xwd -id "$(xdotool getwindowfocus)" -silent > "$dump"; else xwd -root -silent > "$dump"; fi
    kill $pid; wait $pid 2>/dev/null || true
  ' _ "$program" "$scratch/shot.xwd" "$scale" "$@"
  python3 "$here/xwd2png.py" "$scratch/shot.xwd" "$out/$name-scale$scale.png"
  echo "==> $out/$name-scale$scale.png"
}

for scale in 1 2; do
  shot lanternwick-english "$scale" 1
  shot lanternwick-french "$scale" 2
  # "?" is the third menu: open the first with its accelerator, move right twice, then
  # down from Help to About.
  shot about-box "$scale" 1 "alt+o" "Right Right" "Down Return"
  # The strength bar under the password: weak in English, strong in French with the strong form.
  cipher=2 shot meter-english "$scale" 1 "type:Tr0ub4dor"
  cipher=2 strong=1 shot meter-french-strong "$scale" 2 "type:lantern quarry violet mosaic"
done
