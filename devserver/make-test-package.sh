#!/bin/bash
# Makes a client package with another version, for trying the update road.
# Usage: make-test-package.sh VERSION OUT_DIR [SOURCE]
# SOURCE is a client package (lumora_*.deb, repacked with VERSION) or a build folder (its
# programs installed under /usr as the package lays them out); default build/release.
# The package is for this machine's architecture and holds the client program at
# /usr/lib/lumora/lumora_kvt, as the updater demands. Prints the package's path.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -lt 2 ]; then
    echo "usage: $0 VERSION OUT_DIR [PACKAGE.deb | BUILD_DIR]" >&2
    exit 2
fi
version=$1
out=$2
source=${3:-$here/../build/release}
arch=$(dpkg --print-architecture)
mkdir -p "$out"
tree=$(mktemp -d "${TMPDIR:-/tmp}/lumora-test-package.XXXXXX")
trap 'rm -rf "$tree"' EXIT
chmod 755 "$tree"

if [ -f "$source" ]; then
    dpkg-deb -R "$source" "$tree"
    sed -i "s/^Version: .*/Version: $version/" "$tree/DEBIAN/control"
    # The files' sums stay those of the repacked package.
else
    if [ ! -x "$source/bin/lumora_kvt" ]; then
        echo "$0: no client program in $source/bin (build it first)" >&2
        exit 1
    fi
    DESTDIR=$tree cmake --install "$source" --prefix /usr >/dev/null
    mkdir -p "$tree/DEBIAN"
    printf 'Package: lumora\nVersion: %s\nArchitecture: %s\nMaintainer: Lumora <dev@lumora.localhost>\nDescription: a test update\n' \
        "$version" "$arch" >"$tree/DEBIAN/control"
    if [ -f "$tree/etc/lumora/setting.ini" ]; then
        echo /etc/lumora/setting.ini >"$tree/DEBIAN/conffiles"
    fi
fi
if [ ! -x "$tree/usr/lib/lumora/lumora_kvt" ]; then
    echo "$0: $source puts no client program at /usr/lib/lumora/lumora_kvt" >&2
    exit 1
fi
package=$out/lumora_${version}_$arch.deb
dpkg-deb --root-owner-group -Zgzip -z1 --build "$tree" "$package" >/dev/null
echo "$package"
