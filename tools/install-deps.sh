#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Gridwell need.
# Installed packages are skipped; the package lists are refreshed only when something is missing.
set -euo pipefail

packages=(
  # toolchain and test tools (clang: CI's second compiler and the libFuzzer programs)
  g++ clang cmake ninja-build pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries
  libboost-all-dev liblua5.2-dev libsqlite3-dev libcairo2-dev libtinyxml-dev libloki-dev
  libx11-dev libxtst-dev libfontconfig-dev fonts-dejavu-core
  # real windows in tests, and real VST 2 plug-ins nobody here wrote, to host in tests
  xvfb dpf-plugins-vst zynaddsubfx-vst lsp-plugins-vst dragonfly-reverb-vst
  # the dialogs' program on a desktop (message boxes, text input, choosers); every test run by ctest
  # finds a stand-in first on its PATH, so no test waits for a person
  zenity
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The 32-bit bridge (Gridwell.bridge32) runs plug-ins built for i386 on an amd64 machine: the
# 32-bit compiler and the i386 packages of the libraries it links, from Debian's multiarch. They
# are optional: where they cannot be installed, the build leaves the 32-bit bridge out and
# 32-bit plug-ins are refused.
i386_packages=(
  g++-multilib
  libboost-dev:i386 libboost-thread-dev:i386 libboost-filesystem-dev:i386 libboost-system-dev:i386
  libboost-date-time-dev:i386 libboost-chrono-dev:i386 libboost-serialization-dev:i386
)
if [ "$(dpkg --print-architecture)" = amd64 ]; then
  i386_missing=()
  for p in "${i386_packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      i386_missing+=("$p")
    fi
  done
  if [ ${#i386_missing[@]} -gt 0 ]; then
    echo "Installing for the 32-bit bridge: ${i386_missing[*]}"
    if ! { { dpkg --print-foreign-architectures | grep -qx i386 ||
             { "${sudo_cmd[@]}" dpkg --add-architecture i386 && "${sudo_cmd[@]}" apt-get update -q; }; } &&
           DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends \
             "${i386_missing[@]}"; }; then
      echo "The i386 packages could not be installed: the 32-bit bridge is left out of the build." >&2
    fi
  fi
fi
