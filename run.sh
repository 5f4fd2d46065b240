#!/usr/bin/env bash
# ./run.sh [input.wav]
# Installs what is missing, builds in release mode, installs the plug-ins for this user into
# ~/.vst/gridwell/ and runs the main job: the effect build of Gridwell in our stand-in host, whose
# editor runs the example editor script scripts/examples/editor-circuit.lua; the script builds
# entry -> Volume (0.5) -> Volume -> exit through gwl.view, the circuit is saved with the editor
# open, and a second run processes the WAV file given (or a generated test signal) through it into
# out.wav in the current folder, writing what its editor shows into editor.png there (in memory
# without a display) and printing a summary.
set -euo pipefail

input=""
if [ $# -gt 1 ]; then
  echo "usage: $0 [input.wav]" >&2
  exit 2
fi
if [ $# -eq 1 ]; then
  if [ ! -f "$1" ]; then
    echo "run.sh: $1: no such file" >&2
    exit 2
  fi
  input=$(realpath -- "$1")
fi
output="$(pwd)/out.wav"
picture="$(pwd)/editor.png"
cd "$(dirname "$0")"

./tools/install-deps.sh

build_dir=${GRIDWELL_RELEASE_DIR:-build-release}
# Warnings stay warnings here: the optimiser of a release build raises some that the developers'
# builds (which treat them as errors) never see, such as GCC 12's false out-of-bounds warning on
# a moved std::string at -O3, and a user's build must not stop on them.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGRIDWELL_BUILD_TESTS=OFF -DGRIDWELL_BUILD_BENCH=OFF \
  -DGRIDWELL_WERROR=OFF
cmake --build "$build_dir" -j "${GRIDWELL_JOBS:-$(nproc)}"

target=${GRIDWELL_INSTALL_DIR:-$HOME/.vst/gridwell}
mkdir -p "$target"
install -m 0755 "$build_dir/main/gridwellInstrument.so" "$build_dir/main/gridwellEffect.so" \
                "$build_dir/main/Gridwell.bridge" "$target/"
bridges="Gridwell.bridge"
# The 32-bit bridge runs plug-ins built for i386; it is built where this machine runs 32-bit programs.
if [ -f "$build_dir/main/Gridwell.bridge32" ]; then
  install -m 0755 "$build_dir/main/Gridwell.bridge32" "$target/"
  bridges="Gridwell.bridge, Gridwell.bridge32"
fi
# The example Lua plug-ins go to the script folder beside the plug-ins, where a scan finds them.
mkdir -p "$target/scripts"
cp -r scripts/examples "$target/scripts/"
# The styles: the circuit's background and the skins, one folder per style.
mkdir -p "$target/styles"
cp -r styles/. "$target/styles/"
echo "Installed gridwellInstrument.so, gridwellEffect.so, $bridges, the example scripts and the styles into $target"

# The demonstration runs in a plug-in folder of its own, whose start-up script runs the example
# editor script: the start-up script of the folder installed above stays the user's.
demo="$build_dir/demo-plugin"
rm -rf "$demo"
mkdir -p "$demo/scripts"
install -m 0755 "$build_dir/main/gridwellEffect.so" "$build_dir/main/Gridwell.bridge" "$demo/"
cp -r scripts/examples "$demo/scripts/"
mkdir -p "$demo/styles"
cp -r styles/. "$demo/styles/"
printf '%s\n' 'dofile(package.searchpath("examples.editor-circuit", package.path))' >"$demo/scripts/gridwell-init.lua"

# First run: the editor opens, its script builds the circuit and turns the first volume to 0.5,
# and the chunk is saved with the editor open (a new instance's own circuit is empty).
chunk="$build_dir/demo-scripted.chunk"
echo "Building the circuit with the editor script $demo/scripts/examples/editor-circuit.lua"
"$build_dir/main/gridwell-host" -s silence -l 0.1 --editor "$build_dir/demo-scripted.png" --save-chunk "$chunk" \
  "$demo/gridwellEffect.so" | grep -E '^(chunk|editor)'
echo "Expected: both channels at the input's level times 0.5 (-6.0 dB): peaks 0.25 for a sine of amplitude 0.5"

# Second run: the saved circuit processes the input; the editor shows it again (the script finds
# its volumes there and builds nothing more).
host_args=(--load-chunk "$chunk" -o "$output" --editor "$picture")
if [ -n "$input" ]; then
  host_args+=(-i "$input")
else
  host_args+=(-s sine:440:0.5 -l 2)
fi
"$build_dir/main/gridwell-host" "${host_args[@]}" "$demo/gridwellEffect.so"
