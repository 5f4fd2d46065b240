#!/usr/bin/env bash
# The compiler launcher of unity builds: runs the compile it is given unchanged; when a unit of
# several source files fails on a name that two of its files define, or that one file's
# using-directive makes ambiguous in another, it says why and how to get out of it.
errors=$(mktemp)
"$@" 2>"$errors"
status=$?
cat "$errors" >&2
if [ "$status" -ne 0 ] && [[ " $* " == *"/Unity/unity_"* ]] &&
   grep -qE 'redefinition of|conflicting declaration|ambiguating new declaration|redeclared|previous declaration|is ambiguous|\{anonymous\}::' "$errors"; then
  cat >&2 <<'MESSAGE'
note (unity build): this unit compiles the .cpp files of one folder together (of a tests/ folder:
those with one ctest label). If the error above is about a name that two of them define at file
scope (anonymous namespace, static function), or one that another file's using-directive made
ambiguous, give the helper a name of its own (or qualify the name, e.g. ::testing::Test), or
compile the file alone with a line
    // unity-build: off
at its top. See "Unity builds" in docs/build.md; -DGRIDWELL_UNITY=OFF compiles every file alone.
MESSAGE
fi
rm -f "$errors"
exit "$status"
