#!/usr/bin/env bash
# Formats C++ sources with the tree's .clang-format.
#   tools/format.sh              the .h/.cpp files changed against main (committed or not)
#   tools/format.sh <file>...    the files named
#   tools/format.sh --all        every .h/.cpp file of the tree
#   tools/format.sh --check ...  changes nothing: lists the files that are not formatted and fails
#                                when there is one (./test.sh runs `--check --all`)
# clang-format reads `ar & member;` (boost.serialization) as a declaration of a reference and
# writes `ar& member;`; that is turned back afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "format.sh: clang-format is not installed (apt-get install clang-format)" >&2; exit 1; }

check=false
if [ "${1:-}" = "--check" ]; then
  check=true
  shift
fi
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
unturn='s/^([[:space:]]*)ar& /\1ar \& /'

if $check; then
  # Each file formatted to a pipe and compared with itself, on every core.
  export unturn
  unformatted=$(printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$(nproc)" bash -c '
    for f; do clang-format --style=file "$f" | sed -E "$unturn" | cmp -s - "$f" || echo "$f"; done' _)
  if [ -n "$unformatted" ]; then
    echo "format.sh: not formatted (run tools/format.sh on them):" >&2
    echo "$unformatted" | sort | sed 's/^/  /' >&2
    exit 1
  fi
  echo "format.sh: ${#files[@]} file(s) formatted"
  exit 0
fi
clang-format -i --style=file "${files[@]}"
sed -i -E "$unturn" "${files[@]}"
echo "format.sh: formatted ${#files[@]} file(s)"
