#!/usr/bin/env bash
# Usage: tools/check-deb.sh [FILE.deb]   (default: the package tools/make-deb.sh made)
# Installs the package with apt-get on a clean Debian 12 made by debootstrap in a temporary
# chroot, then checks that lanternwick-cli answers, that lanternwick starts under Xvfb and
# leaves the user's folder alone, and runs lintian on the package (info tags included; the
# tags we keep on purpose are overridden, each with its reason, in data/debian/lintian-overrides).
# Needs root and the network to the Debian mirror this machine's apt uses (DEBIAN_MIRROR=URL
# chooses another); takes a few minutes, so ./test does not run it.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=${1:-$(ls build/deb/lanternwick_*.deb | tail -n 1)}
deb=$(readlink -f "$deb")
suite=bookworm

# The first mirror this machine's apt sources give for the suite itself (not its -updates or
# -security siblings), in either the one-line or the deb822 format.
apt_mirror() {
  local files=() f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -r $f ]] && files+=("$f")
  done
  ((${#files[@]})) || return 0
  awk -v suite="$suite" '
    function flush() {
      if (deb && uris != "" && (" " suites " ") ~ (" " suite " ") && enabled && found == "") {
        split(uris, u, " "); found = u[1]
      }
      deb = 0; uris = ""; suites = ""; enabled = 1
    }
    FNR == 1 { flush() }
    FILENAME ~ /\.sources$/ {
      if ($0 ~ /^[ \t]*$/) { flush(); next }
      if ($0 ~ /^#/) next
      key = tolower($1); sub(/^[^:]*:[ \t]*/, "")
      if (key == "types:") deb = (" " $0 " ") ~ / deb /
      else if (key == "uris:") uris = $0
      else if (key == "suites:") suites = $0
      else if (key == "enabled:") enabled = tolower($0) != "no"
      next
    }
    $1 == "deb" && found == "" {
      i = 2
      if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
      if ($(i + 1) == suite) found = $i
    }
    END { flush(); if (found != "") print found }
  ' "${files[@]}"
}
mirror=${DEBIAN_MIRROR:-$(apt_mirror)}
if [[ -z $mirror ]]; then
  echo "no Debian mirror for $suite in this machine's apt sources; give one with DEBIAN_MIRROR=URL" >&2
  exit 1
fi
echo "==> mirror $mirror"

need=()
command -v debootstrap >/dev/null || need+=(debootstrap)
command -v lintian >/dev/null || need+=(lintian)
command -v hardening-check >/dev/null || need+=(devscripts)
if ((${#need[@]})); then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}"
fi

root=$(mktemp -d /var/tmp/lanternwick-chroot.XXXXXX)
# The chroot's / must be readable by apt's sandbox user (_apt), or apt fetches unsandboxed.
chmod 755 "$root"
cleanup() {
  for m in dev/pts dev proc sys; do
    mountpoint -q "$root/$m" && umount -l "$root/$m"
  done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT

echo "==> debootstrap $suite into $root"
debootstrap --variant=minbase "$suite" "$root" "$mirror" >/dev/null
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
cp /etc/resolv.conf "$root/etc/resolv.conf"
install -m 644 "$deb" "$root/tmp/"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive "$@"; }

echo "==> apt-get install ./$(basename "$deb")"
in_root apt-get update -qq
in_root apt-get install -y -q "/tmp/$(basename "$deb")"

echo "==> lanternwick-cli --version"
in_root lanternwick-cli --version
in_root test -f /usr/share/man/man1/lanternwick-cli.1.gz

echo "==> lanternwick under Xvfb"
in_root apt-get install -y -q --no-install-recommends xvfb xauth >/dev/null
status=0
in_root sh -c 'mkdir -p -m 700 /tmp/runtime && XDG_RUNTIME_DIR=/tmp/runtime xvfb-run -a timeout 10 lanternwick' ||
  status=$?
if ((status != 124)); then
  echo "FAIL: lanternwick did not keep running under Xvfb (exit $status)" >&2
  exit 1
fi
if [[ -e $root/root/.local/share/applications/lanternwick.desktop ]]; then
  echo "FAIL: the installed program wrote its desktop entry into the user's folder" >&2
  exit 1
fi
echo "lanternwick ran for 10 seconds and wrote nothing into the user's folder"

echo "==> hardening-check"
# Control-flow protection is built in (-fcf-protection: endbr64 throughout), but Debian 12's
# C library start files carry no IBT/SHSTK note, so no program linked there is marked as such,
# and hardening-check would answer "no" for any of them.
hardening-check --nocfprotection "$root/usr/bin/lanternwick" "$root/usr/bin/lanternwick-cli"

echo "==> lintian"
# -I: info tags too; --fail-on also stops at warnings, so a new tag is seen, and either mended or
# overridden with its reason.
lintian -I --info --fail-on error,warning,info "$deb"
echo "==> package checked on a clean Debian 12"
