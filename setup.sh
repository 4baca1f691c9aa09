#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need.
# Does nothing when they are all present; runs apt through sudo when not root.
set -euo pipefail
pkgs=(cmake ninja-build g++ clang pkg-config ccache
      libgtest-dev libgmock-dev libbenchmark-dev
      libsdl2-dev libavcodec-dev libavutil-dev libswscale-dev libpng-dev
      xorriso libfreetype-dev fonts-dejavu-core gcc-mipsel-linux-gnu binutils-mipsel-linux-gnu
      espeak-ng)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "setup: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
log=$(mktemp)
if ! $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >"$log" 2>&1; then
  cat "$log"; exit 1
fi
rm -f "$log"
