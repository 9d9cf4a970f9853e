#!/usr/bin/env bash
# Installs the Debian packages the game, its tests and tools need (only what is missing).
set -euo pipefail
PKGS=(build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev lld
      libbox2d-dev libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libsdl2-image-dev
      libsqlite3-dev nlohmann-json3-dev libcpp-httplib-dev libspdlog-dev libcli11-dev
      fonts-dejavu-core fonts-quicksand fonts-wqy-microhei libgtest-dev libgmock-dev libbenchmark-dev desktop-file-utils
      libssl-dev zlib1g-dev libbrotli-dev libsystemd-dev libglib2.0-dev
      libpq-dev postgresql-15 libnotify-dev dbus-daemon dbus-bin)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
