#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (root, or sudo).
set -euo pipefail
pkgs=(cmake ninja-build g++ pkg-config
      qt6-base-dev qt6-webengine-dev libqt6webenginecore6-bin libgl-dev
      libx11-dev libxtst-dev xvfb openbox xauth x11-utils xdg-utils fonts-dejavu-core
      qt6-svg-dev desktop-file-utils)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
