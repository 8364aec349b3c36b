#!/usr/bin/env bash
# Installs a built package on a fresh Debian 12 made with debootstrap, starts it under Xvfb with a
# CSV file on its command line, checks that the file was loaded in the packaged layout, then removes
# the package and checks that none of its files are left. Needs root and Debian's mirror; not run by
# the test suite. install-in-chroot.sh PACKAGE.deb [CHROOT_DIR]
set -euo pipefail
deb="$(readlink -f "$1")"
target="${2:-/tmp/tavrick-chroot}"
mirror="${DEBIAN_MIRROR:-http://deb.debian.org/debian}"
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -x "$target/usr/bin/apt-get" ] || debootstrap --variant=minbase bookworm "$target" "$mirror"
cp "$deb" "$target/tmp/"
mountpoint -q "$target/proc" || mount -t proc proc "$target/proc"
trap 'umount "$target/proc" 2>/dev/null || true' EXIT
in_root() { chroot "$target" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

in_root apt-get update -qq
# The package and what the check needs (a display and a way to read the working database).
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "/tmp/$(basename "$deb")" xvfb xauth sqlite3 shared-mime-info >/dev/null
in_root tavrick --version
# The file types the desktop entry claims are known once the MIME database has been rebuilt.
for type in x-ndjson x-bson; do
    [ -f "$target/usr/share/mime/application/$type.xml" ] || fail "application/$type is not registered"
done
in_root dpkg -L tavrick | sort >"$target/tmp/tavrick-files"

printf 'id,name\n1,a\n2,b\n3,c\n' >"$target/tmp/three.csv"
in_root sh -c 'rm -rf /root/.local/share/Morvex; export XDG_RUNTIME_DIR=/tmp/runtime; mkdir -p -m 700 $XDG_RUNTIME_DIR
    setsid xvfb-run -a tavrick /tmp/three.csv >/tmp/tavrick.out 2>&1 & echo $! >/tmp/tavrick.pid'
rows=""
for _ in $(seq 1 60); do
    sleep 1
    rows="$(in_root sqlite3 /root/.local/share/Morvex/Tavrick/tavrick.db 'select count(*) from input' 2>/dev/null || true)"
    [ "$rows" = 3 ] && break
done
# Its own process group only (xvfb-run, Xvfb and the program): the host shares the process table.
kill -- "-$(cat "$target/tmp/tavrick.pid")" 2>/dev/null || true
cat "$target/tmp/tavrick.out"
[ "$rows" = 3 ] || fail "the packaged program did not load the file from its command line (rows: '$rows')"
echo "started from the packaged layout and loaded 3 rows from its command line"

in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tavrick >/dev/null
left=()
while read -r path; do
    [ -f "$target$path" ] && left+=("$path")
done <"$target/tmp/tavrick-files"
[ -d "$target/usr/share/tavrick" ] && left+=(/usr/share/tavrick)
[ -f "$target/usr/share/mime/application/x-ndjson.xml" ] && left+=(application/x-ndjson)
[ ${#left[@]} -eq 0 ] || fail "left after removal: ${left[*]}"
echo "removed without leftovers"
