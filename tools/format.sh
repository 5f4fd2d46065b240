#!/usr/bin/env bash
# Formats C++ sources with the tree's .clang-format.
#   tools/format.sh              the .h/.cpp files changed against main (committed or not)
#   tools/format.sh <file>...    the files named
#   tools/format.sh --all        every .h/.cpp file of the tree
# clang-format reads `ar & member;` (boost.serialization) as a declaration of a reference and
# writes `ar& member;`; that is turned back afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "format.sh: clang-format is not installed (apt-get install clang-format)" >&2; exit 1; }

if [ "${1:-}" = "--all" ]; then
  mapfile -t files < <(git ls-files '*.h' '*.hpp' '*.cpp' '*.c')
elif [ $# -gt 0 ]; then
  files=("$@")
else
  base=$(git merge-base HEAD refs/heads/main 2>/dev/null || git rev-parse HEAD)
  mapfile -t files < <({ git diff --name-only --diff-filter=d "$base" -- '*.h' '*.hpp' '*.cpp' '*.c';
                         git ls-files --others --exclude-standard -- '*.h' '*.hpp' '*.cpp' '*.c'; } | sort -u)
fi
[ ${#files[@]} -gt 0 ] || { echo "format.sh: nothing to format"; exit 0; }
clang-format -i --style=file "${files[@]}"
sed -i -E 's/^([[:space:]]*)ar& /\1ar \& /' "${files[@]}"
echo "format.sh: formatted ${#files[@]} file(s)"
