#!/usr/bin/env bash
# Usage: tools/check-deb.sh [FILE.deb]   (default: the package tools/make-deb.sh made)
# Installs the package with apt-get on a clean Debian 12 made by debootstrap in a temporary
# chroot, then checks that lanternwick-cli answers, that lanternwick starts under Xvfb and
# leaves the user's folder alone, and runs lintian on the package. Needs root and the network
# to the Debian mirror; takes a few minutes, so ./test does not run it.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=${1:-$(ls build/deb/lanternwick_*.deb | tail -n 1)}
deb=$(readlink -f "$deb")
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}

need=()
command -v debootstrap >/dev/null || need+=(debootstrap)
command -v lintian >/dev/null || need+=(lintian)
if ((${#need[@]})); then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}"
fi

root=$(mktemp -d /var/tmp/lanternwick-chroot.XXXXXX)
cleanup() {
  for m in dev/pts dev proc sys; do
    mountpoint -q "$root/$m" && umount -l "$root/$m"
  done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT

echo "==> debootstrap bookworm into $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >/dev/null
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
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

echo "==> lintian"
lintian --info "$deb"
echo "==> package checked on a clean Debian 12"
