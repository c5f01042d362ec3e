#!/usr/bin/env bash
# Runs every fuzz target of a build folder for the given number of seconds each, starting
# from the seeds in fuzz/corpus/<name>/ when there are any.
set -euo pipefail
build=${1:?build folder}
seconds=${2:-8}
root="$(cd "$(dirname "$0")/.." && pwd)"
shopt -s nullglob
targets=("$build"/fuzz/fuzz-*)
if ((${#targets[@]} == 0)); then
  echo "no fuzz targets built in $build/fuzz" >&2
  exit 1
fi
for target in "${targets[@]}"; do
  [[ -x "$target" && -f "$target" ]] || continue
  name=${target##*/fuzz-}
  work=$(mktemp -d)
  seeds=()
  [[ -d "$root/fuzz/corpus/$name" ]] && seeds=("$root/fuzz/corpus/$name")
  echo "--> fuzz-$name (${seconds}s)"
  if ! "$target" -max_total_time="$seconds" -rss_limit_mb=512 -timeout=20 -print_final_stats=0 \
       "$work" "${seeds[@]}" >"$work.log" 2>&1; then
    tail -n 60 "$work.log" >&2
    echo "fuzz-$name found a problem (artifacts in the current folder)" >&2
    rm -rf "$work"
    exit 1
  fi
  grep -E '^(Done|#[0-9]+ *DONE)' "$work.log" | tail -n 1 || true
  rm -rf "$work" "$work.log"
done
