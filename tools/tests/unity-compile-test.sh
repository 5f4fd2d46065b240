#!/usr/bin/env bash
# ctest-label: subsystem-1
# The unity builds' compiler launcher on two small files that each define a helper `Rig`: alone
# each compiles; as one unit the compile fails with the compiler's error followed by the note
# that explains it; an error in a file compiled alone passes through without the note.
# Usage: unity-compile-test.sh <c++ compiler>
set -euo pipefail
launcher="$(cd "$(dirname "$0")/../.." && pwd)/cmake/unity-compile.sh"
cxx=${1:-c++}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
mkdir -p "$dir/Unity"
printf 'namespace {\nstruct Rig { int a = 1; };\n}\nint first() { return Rig{}.a; }\n' >"$dir/A.cpp"
printf 'namespace {\nstruct Rig { int b = 2; };\n}\nint second() { return Rig{}.b; }\n' >"$dir/B.cpp"
printf '#include "%s/A.cpp"\n#include "%s/B.cpp"\n' "$dir" "$dir" >"$dir/Unity/unity_t_cxx.cxx"

for f in A B; do
  "$launcher" "$cxx" -fsyntax-only -c "$dir/$f.cpp" >"$dir/out.txt" 2>&1 || fail "$f.cpp alone: $(cat "$dir/out.txt")"
  [ ! -s "$dir/out.txt" ] || fail "$f.cpp alone printed: $(cat "$dir/out.txt")"
done

if "$launcher" "$cxx" -fsyntax-only -c "$dir/Unity/unity_t_cxx.cxx" >"$dir/out.txt" 2>&1; then
  fail "the unit with two helpers named Rig compiled"
fi
grep -q 'Rig' "$dir/out.txt" || fail "the compiler's error is missing: $(cat "$dir/out.txt")"
grep -q 'note (unity build)' "$dir/out.txt" || fail "the note is missing: $(cat "$dir/out.txt")"
grep -q '// unity-build: off' "$dir/out.txt" || fail "the note does not say how to opt out"

printf 'int broken() { return undeclared; }\n' >"$dir/C.cpp"
if "$launcher" "$cxx" -fsyntax-only -c "$dir/C.cpp" >"$dir/out.txt" 2>&1; then fail "C.cpp compiled"; fi
grep -q 'undeclared' "$dir/out.txt" || fail "the error of C.cpp is missing"
if grep -q 'unity build' "$dir/out.txt"; then fail "a file compiled alone got the unity note"; fi
echo "unity launcher: ok"
