#!/usr/bin/env bash
# ctest-label: subsystem-1
# One upward include in one of the forms the compiler accepts and a plain reading misses, planted
# in a small tree: the foundation's file tarsel/com/Planted.cpp reaches processing/Graph.h. The
# layer check refuses it both ways: reading the sources, and reading what the compiler read
# (compiled through ninja, whose log keeps the lists, and compiled alone, leaving .d files).
# Usage: check-layers-forms-test.sh <form> [c++ compiler]
#   forms: macro continuation comment digraph inc ipp symlink build-folder
set -euo pipefail
check="$(cd "$(dirname "$0")/.." && pwd)/check-layers.sh"
form=$1
cxx=${2:-c++}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cd "$tree"
fail() { echo "FAILED ($form): $*" >&2; exit 1; }
mkdir -p tarsel/com processing
printf '#pragma once\ninline int graph() { return 1; }\n' >processing/Graph.h
planted=tarsel/com/Planted.cpp
line=1
case "$form" in
  macro) printf '#define UPWARD "processing/Graph.h"\n#include UPWARD\n' >$planted; line=2 ;;
  continuation) printf '#include \\\n  "processing/Graph.h"\n' >$planted ;;
  comment) printf '/* the graph */ #include "processing/Graph.h"\n' >$planted ;;
  digraph) printf '%%:include "processing/Graph.h"\n' >$planted ;;
  inc | ipp)
    printf '#include "processing/Graph.h"\n' >tarsel/com/Planted.$form
    printf '#include "tarsel/com/Planted.%s"\n' "$form" >$planted
    planted=tarsel/com/Planted.$form ;;
  symlink)
    ln -s ../../processing/Graph.h tarsel/com/Graph.h
    printf '#include "tarsel/com/Graph.h"\n' >$planted ;;
  build-folder)
    mkdir -p tarsel/com/build
    printf '#pragma once\n#include "processing/Graph.h"\n' >tarsel/com/build/Planted.h
    printf '#include "tarsel/com/build/Planted.h"\n' >$planted
    planted=tarsel/com/build/Planted.h; line=2 ;;
  *) echo "unknown form $form" >&2; exit 2 ;;
esac
printf 'int planted() { return graph(); }\n' >>tarsel/com/Planted.cpp

refused() {  # <what> <output file>
  grep -q 'the foundation layer may not include the plugin.graph layer\|named by a macro' "$2" ||
    fail "$1 did not name the planted include: $(cat "$2")"
}

# Reading the sources: the file is named with its line.
if "$check" "$tree" >"$tree/out.txt" 2>&1; then fail "the source check passed: $(cat "$tree/out.txt")"; fi
refused "the source check" "$tree/out.txt"
grep -q "^$planted:$line: " "$tree/out.txt" || fail "the source check did not name $planted:$line: $(cat "$tree/out.txt")"

# What the compiler read, kept by ninja.
if command -v ninja >/dev/null; then
  mkdir -p "$tree/.ninja-build"
  cat >"$tree/.ninja-build/build.ninja" <<EOF
rule cxx
  command = $cxx -std=c++20 -I$tree -MD -MF \$out.d -c \$in -o \$out
  depfile = \$out.d
  deps = gcc
build planted.o: cxx $tree/tarsel/com/Planted.cpp
EOF
  ninja -C "$tree/.ninja-build" >/dev/null || fail "the planted tree does not compile"
  if "$check" --compiled "$tree/.ninja-build" "$tree" >"$tree/out.txt" 2>&1; then
    fail "the compiled check passed: $(cat "$tree/out.txt")"
  fi
  grep -q '^tarsel/com/Planted.cpp (compiled into planted.o): includes ".*" (processing/Graph.h): the foundation layer may not include the plugin.graph layer' "$tree/out.txt" ||
    fail "the compiled check (ninja) did not name the unit: $(cat "$tree/out.txt")"
fi

# The same with the build inside the tree, as ./test.sh builds: ninja keeps the files the
# compiler read as it named them, from the build folder ("../tarsel/com/Planted.cpp").
if command -v ninja >/dev/null; then
  mkdir -p "$tree/build"
  cat >"$tree/build/build.ninja" <<EOF
rule cxx
  command = $cxx -std=c++20 -I.. -MD -MF \$out.d -c \$in -o \$out
  depfile = \$out.d
  deps = gcc
build planted.o: cxx ../tarsel/com/Planted.cpp
EOF
  ninja -C "$tree/build" >/dev/null || fail "the planted tree does not compile from a build inside it"
  if "$check" --compiled "$tree/build" "$tree" >"$tree/out.txt" 2>&1; then
    fail "the compiled check of a build inside the tree passed: $(cat "$tree/out.txt")"
  fi
  grep -q '^tarsel/com/Planted.cpp (compiled into planted.o): includes .*the foundation layer may not include the plugin.graph layer' "$tree/out.txt" ||
    fail "the compiled check (ninja, inside the tree) did not name the unit: $(cat "$tree/out.txt")"
fi

# What the compiler read, left in a .d file.
mkdir -p "$tree/.make-build"
"$cxx" -std=c++20 -I"$tree" -MD -MF "$tree/.make-build/planted.o.d" -c "$tree/tarsel/com/Planted.cpp" \
  -o "$tree/.make-build/planted.o" || fail "the planted tree does not compile"
if "$check" --compiled "$tree/.make-build" "$tree" >"$tree/out.txt" 2>&1; then
  fail "the compiled check (.d) passed: $(cat "$tree/out.txt")"
fi
grep -q 'tarsel/com/Planted.cpp (compiled into .*planted.o): includes .*the foundation layer may not include the plugin.graph layer' "$tree/out.txt" ||
  fail "the compiled check (.d) did not name the unit: $(cat "$tree/out.txt")"

# Without the upward include both pass.
printf 'int planted() { return 0; }\n' >tarsel/com/Planted.cpp
rm -f tarsel/com/Planted.inc tarsel/com/Planted.ipp tarsel/com/Graph.h tarsel/com/build/Planted.h
"$check" "$tree" >"$tree/out.txt" 2>&1 || fail "the cleaned tree is refused: $(cat "$tree/out.txt")"
"$cxx" -std=c++20 -I"$tree" -MD -MF "$tree/.make-build/planted.o.d" -c "$tree/tarsel/com/Planted.cpp" -o "$tree/.make-build/planted.o"
"$check" --compiled "$tree/.make-build" "$tree" >"$tree/out.txt" 2>&1 ||
  fail "the cleaned tree is refused as compiled: $(cat "$tree/out.txt")"
echo "check-layers ($form): refused"
