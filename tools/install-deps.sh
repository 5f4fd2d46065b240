#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Gridwell need.
# Installed packages are skipped; the package lists are refreshed only when something is missing.
set -euo pipefail

packages=(
  # toolchain and test tools
  g++ cmake ninja-build pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries
  libboost-all-dev liblua5.2-dev libsqlite3-dev libcairo2-dev libtinyxml-dev libloki-dev
  libx11-dev libxtst-dev libfontconfig-dev fonts-dejavu-core
  # real windows in tests, and real VST 2 plug-ins nobody here wrote, to host in tests
  xvfb dpf-plugins-vst
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
