#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
# GRIDWELL_BUILD_DIR (default build), GRIDWELL_JOBS (default: all cores) and extra CMake
# arguments in GRIDWELL_CMAKE_ARGS (for example -DGRIDWELL_SANITIZE=thread) may be set.
set -euo pipefail
cd "$(dirname "$0")"

./tools/install-deps.sh
./tools/check-layers.sh
./tools/format.sh --check --all

build_dir=${GRIDWELL_BUILD_DIR:-build}
jobs=${GRIDWELL_JOBS:-$(nproc)}

# shellcheck disable=SC2086
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${GRIDWELL_BUILD_TYPE:-RelWithDebInfo} ${GRIDWELL_CMAKE_ARGS:-}
cmake --build "$build_dir" -j "$jobs"
# shellcheck disable=SC2086
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" ${GRIDWELL_CTEST_ARGS:-} || {
  status=$?
  ./tools/failure-summary.sh "$build_dir"
  exit "$status"
}
