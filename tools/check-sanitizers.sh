#!/usr/bin/env bash
# Builds and runs the test suite under AddressSanitizer + UndefinedBehaviorSanitizer and under
# ThreadSanitizer, each in a build folder of its own (build-asan, build-tsan). Run it before
# finishing a change that adds threads, parsers or saved state.
#   tools/check-sanitizers.sh                     both, every test
#   tools/check-sanitizers.sh thread              only ThreadSanitizer
#   tools/check-sanitizers.sh address -R Graph    only ASan + UBSan, only the tests matching Graph
# GRIDWELL_JOBS sets the parallel jobs (default: all cores); GRIDWELL_TARGETS limits the build to
# the named targets (for example "test_processing_tests_subsystem2"). Exits non-zero when a
# build or a test fails under either sanitizer; both are run all the same.
set -uo pipefail
cd "$(dirname "$0")/.."

sanitizers=()
while [ $# -gt 0 ]; do
  case "$1" in
    address | thread) sanitizers+=("$1"); shift ;;
    *) break ;;
  esac
done
[ ${#sanitizers[@]} -gt 0 ] || sanitizers=(address thread)
ctest_args=("$@")
jobs=${GRIDWELL_JOBS:-$(nproc)}

./tools/install-deps.sh || exit 1
failed=()
for sanitizer in "${sanitizers[@]}"; do
  case "$sanitizer" in
    address) dir=build-asan ;;
    thread) dir=build-tsan ;;
  esac
  echo "=== $sanitizer: building in $dir"
  if ! cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRIDWELL_SANITIZE="$sanitizer" \
       -DGRIDWELL_BUILD_BENCH=OFF >/dev/null; then
    failed+=("$sanitizer (configure)"); continue
  fi
  # shellcheck disable=SC2086
  if ! cmake --build "$dir" -j "$jobs" ${GRIDWELL_TARGETS:+--target $GRIDWELL_TARGETS}; then
    failed+=("$sanitizer (build)"); continue
  fi
  echo "=== $sanitizer: running the tests"
  run=()
  # ThreadSanitizer maps its shadow memory at fixed addresses, which a randomised layout of
  # high entropy may already hold; without randomisation it always finds them free.
  if [ "$sanitizer" = thread ] && command -v setarch >/dev/null; then run=(setarch "$(uname -m)" -R); fi
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tools/tsan-suppressions.txt}
  if [ "$sanitizer" = address ]; then
    # The Debian plug-ins allocate in their entry points and never free it, and are unloaded
    # before the leak check, so their leaks cannot be told apart by module. Those tests, and the
    # whole-program runs that contain them, run without the leak check; every other test with it.
    unchecked='\.whole$|RealPlugin'
    if ! ctest --test-dir "$dir" --output-on-failure -j "$jobs" -E "$unchecked" "${ctest_args[@]}"; then
      failed+=("$sanitizer (tests)")
    fi
    if ! ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" \
         ctest --test-dir "$dir" --output-on-failure -j "$jobs" -R "$unchecked" "${ctest_args[@]}"; then
      failed+=("$sanitizer (tests without the leak check)")
    fi
  elif ! "${run[@]}" ctest --test-dir "$dir" --output-on-failure -j "$jobs" "${ctest_args[@]}"; then
    failed+=("$sanitizer (tests)")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "check-sanitizers: failed under ${failed[*]}" >&2
  exit 1
fi
echo "check-sanitizers: the suite passes under ${sanitizers[*]}"
