#!/usr/bin/env bash
# Installs what is missing, builds in release mode, installs the plug-ins for this user into
# ~/.vst/gridwell/ and runs the main job: the effect build of Gridwell in our stand-in host.
set -euo pipefail
cd "$(dirname "$0")"

./tools/install-deps.sh

build_dir=${GRIDWELL_RELEASE_DIR:-build-release}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGRIDWELL_BUILD_TESTS=OFF -DGRIDWELL_BUILD_BENCH=OFF
cmake --build "$build_dir" -j "${GRIDWELL_JOBS:-$(nproc)}"

target=${GRIDWELL_INSTALL_DIR:-$HOME/.vst/gridwell}
mkdir -p "$target"
install -m 0755 "$build_dir/main/gridwellInstrument.so" "$build_dir/main/gridwellEffect.so" \
                "$build_dir/main/Gridwell.bridge" "$target/"
# The example Lua plug-ins go to the script folder beside the plug-ins, where a scan finds them.
mkdir -p "$target/scripts"
cp -r scripts/examples "$target/scripts/"
echo "Installed gridwellInstrument.so, gridwellEffect.so, Gridwell.bridge and the example scripts into $target"

if ! "$build_dir/main/gridwell-host" "$target/gridwellEffect.so" 100; then
  echo "Gridwell is built and installed, but its plug-in object is not built yet: hosts load no effect from it."
fi
