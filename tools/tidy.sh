#!/usr/bin/env bash
# Runs clang-tidy with the tree's .clang-tidy over the files of a configured build.
#   tools/tidy.sh <build folder>              the .cpp files changed against main (committed or not)
#   tools/tidy.sh <build folder> <file>...    the files named
#   tools/tidy.sh <build folder> --all        every file the build compiles
# The build folder is one configured with clang and every file alone, so that each file is read
# with its own includes (see .clang-tidy); it needs no build, only `cmake` and the one generated
# header, which this script writes. Prints each finding once (a header's finding shows in every
# file that includes it) and fails when there is one.
# GRIDWELL_JOBS (default: all cores) files are read at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-tidy >/dev/null || { echo "tidy.sh: clang-tidy is not installed (apt-get install clang-tidy)" >&2; exit 1; }
[ $# -ge 1 ] || { echo "usage: tools/tidy.sh <build folder> [--all | <file>...]" >&2; exit 2; }
build=$(cd "$1" && pwd)
shift
[ -f "$build/compile_commands.json" ] || { echo "tidy.sh: $build has no compile_commands.json (run cmake there)" >&2; exit 2; }
# The scripts' build text reads the revision header, which configuring does not write.
cmake --build "$build" --target gw_build_revision >/dev/null

# The precompiled headers are the compiler's own files, which clang-tidy may not read (and which a
# build folder that was only configured does not have yet): each file reads the header's text.
# The generated sources (embedded resources) are byte arrays.
db=$(mktemp -d)
trap 'rm -rf "$db"' EXIT
python3 - "$build/compile_commands.json" "$db/compile_commands.json" <<'PY'
import json, re, sys
entries = []
for e in json.load(open(sys.argv[1])):
    if "/generated/" in e["file"]:
        continue
    command = re.sub(r"-Xclang -include-pch -Xclang \S+ ", "", e["command"]).replace("-Winvalid-pch", "")
    entries.append(dict(e, command=command))
json.dump(entries, open(sys.argv[2], "w"))
PY

if [ "${1:-}" = "--all" ]; then
  mapfile -t files < <(python3 -c 'import json,sys; print("\n".join(sorted({e["file"] for e in json.load(open(sys.argv[1]))})))' "$db/compile_commands.json")
elif [ $# -gt 0 ]; then
  files=("$@")
else
  base=$(git merge-base HEAD refs/heads/main 2>/dev/null || git rev-parse HEAD)
  mapfile -t files < <({ git diff --name-only --diff-filter=d "$base" -- '*.cpp';
                         git ls-files --others --exclude-standard -- '*.cpp'; } | sort -u)
fi
[ ${#files[@]} -gt 0 ] || { echo "tidy.sh: nothing to check"; exit 0; }

out="$db/findings"
printf '%s\n' "${files[@]}" |
  xargs -P "${GRIDWELL_JOBS:-$(nproc)}" -I{} sh -c 'clang-tidy -p "$1" --quiet "$2" 2>/dev/null | grep -E "^[^ ].*: (warning|error): " || true' sh "$db" {} >"$out"
# Through the shared descriptor, not /dev/stderr: reopening a file that both streams go to would
# start it again at its beginning, and the summary line would overwrite the findings.
sort -u "$out" >"$db/unique"
count=$(wc -l <"$db/unique")
cat "$db/unique" >&2
echo "tidy.sh: ${#files[@]} file(s), $count finding(s)"
[ "$count" -eq 0 ]
