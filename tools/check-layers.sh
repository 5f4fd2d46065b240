#!/usr/bin/env bash
# Fails on an #include that runs up the layers (or sideways into a layer this one does not build
# on). Two ways to look, one judgement:
#   tools/check-layers.sh [source-root]                        reads the sources (before a build)
#   tools/check-layers.sh --compiled <build-dir> [source-root]  reads what the compiler read
#   tools/check-layers.sh --areas <file>...                   names the area of each file (CMake's
#                                                             unity units keep to one area)
# (default source root: the tree this script is in).
#
# Every file belongs to the area of the longest folder (or file) that holds it, and every file
# of code must belong to one: a new folder gets its line below. A file may include its own area
# and the areas its area builds on (transitively). Test code (tests/ and testing/ folders)
# follows its area's rule and may also use the stand-in host. The top (main/, bridge/, bench/,
# tools/, fuzz/, cmake/) sits on all and may include anything. Includes of files outside every
# area (system and package headers, generated files of the build) are not judged. An include is
# judged by the file it really is: through any symbolic link in the tree.
#
# The sources: every .h/.hpp/.hh/.hxx/.inc/.ipp/.tpp/.cpp/.cc/.cxx/.c file, read as the
# preprocessor reads it (lines continued with a backslash joined, comments taken out, the %:
# spelling of #). An include that names its file through a macro cannot be judged here and is
# refused: name the file. A folder of a build (one holding a CMakeCache.txt, and build/ and
# build-*/ at the top) is skipped; CMake's globs skip the same folders (cmake/Gridwell.cmake).
#
# The compiled form: the dependency lists the compiler wrote for every object of the build
# (-MD; ninja keeps them in its log, `ninja -t deps`; other generators leave the .d files), so
# every way of reaching a file is seen. An object is judged by the area of its sources (those of
# a unity unit are the files the unit includes); what the precompiled header brings is the
# build's own and not judged.
set -euo pipefail
compiled=""
naming_areas=false
areas=()
if [ "${1:-}" = "--areas" ]; then
  naming_areas=true
  shift
  areas=("$@")
  set --
elif [ "${1:-}" = "--compiled" ]; then
  [ $# -ge 2 ] || { echo "usage: $0 --compiled <build-dir> [source-root]" >&2; exit 2; }
  compiled=$(cd "$2" && pwd)
  shift 2
fi
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
root=$(cd "$root" && pwd -P)
cd "$root"

# area        folders (the longest one holding a file wins)
folders=(
  "vst2       platform/vst2"
  "foundation tarsel/com tarsel/math tarsel/dsp tarsel/cpsqlite OS_Specific/linux/com OS_Specific/linux/tests"
  "lua        tarsel/lua"
  "xml        tarsel/xml"
  "geometry   tarsel/glint/Geometry.h tarsel/glint/Geometry.cpp"
  "drawing    tarsel/glint"
  "svg        tarsel/glint/svg"
  "animation  tarsel/glint/components/Animation.h tarsel/glint/components/animationHelper tarsel/glint/components/defaultTweens"
  "toolkit    tarsel/glint/components"
  # the plug-in layer, bottom to top (see its own list below)
  "plugin.base        com/kexError com/events com/Serializable.h com/IHasState.h com/FolderInfo.h"
  "plugin.core        processing/PObject.* processing/PointersIntoMembers.h processing/ArchiveOwnership.h processing/BoundedArchiveInput.* processing/CheckedTextIArchive.* processing/OneOwnerArchive.h processing/StateTrailer.* processing/IHostInfo.h processing/IScriptCtrl.h processing/HostParameterCount.h processing/IPlugin.h processing/IMidiEventProcessor.h processing/GwlAsyncDSPTimer.h"
  "plugin.parameter   processing/parameter"
  "plugin.graph       processing/Graph* processing/Frames.* processing/ProcessingMutex.* processing/Janitor.* processing/ProcessorNode.* processing/ProcessAdapter.* processing/GenericDCStream.h"
  "plugin.factory     processing/ModelFactory.*"
  "plugin.processors  processing/concreteAdapter"
  "plugin.types       processing/pluginTypes processing/legacy processing/Plugin.* OS_Specific/linux/processing"
  "plugin.bridge      processing/interprocess"
  "plugin.model       processing/Model* processing/NodeAdapter.* processing/ParameterAdapter.* processing/PluginAdapter.* processing/ProcessorAdapter.* processing/IPluginAdapter.h processing/ParameterConnection.* processing/IModelController.h processing/IViewModelMap.h processing/ViewModelMap.* processing/ViewObject.h processing/IPlugEditor.h processing/IPluginEditorWindow.h"
  "plugin.collection  com com/events/ScanEvents.h"
  "plugin             processing"
  # the GUI layer, bottom to top (see its own list below)
  "gui.views       gui/components gui/components/browser/BrowserComponent.h gui/components/browser/BrowserNodeData.* gui/components/browser/GwlBrowserCellRenderer.h"
  "gui.factories   gui/ViewFactory.* gui/ViewTypeRegistry.* gui/ViewArchiveTypes.* gui/ProcessorDescriptions.* gui/GwlComponentFactory.* gui/ControllerMap.*"
  "gui.windows     gui/components/browser gui/components/interprocess gui/components/About.* gui/components/Setup* gui/components/ScanningDialog.* gui/components/ResizeBtnHandler.* gui/components/Gwl*Editor*"
  "gui.controller  gui/GwlControl* gui/Controller* gui/ParameterKnobs.* gui/ViewStateReader.*"
  "gui             gui gui/components/GridwellEditor.*"
  "scripts    scripts"
  "host       platform/host"
  "top        main bridge bench tools fuzz cmake"
)
# area        builds on (the same list as the libraries in CMakeLists.txt)
builds_on=(
  "vst2"
  "foundation vst2"
  "lua        foundation"
  "xml        foundation"
  "geometry   foundation"
  "drawing    foundation geometry"
  "svg        drawing xml"
  "animation  foundation"
  "toolkit    drawing svg animation"
  # Inside the plug-in layer each part builds on the one below: what the plug-ins' code shares
  # (errors, events, the saved-state helpers), parameters, the graph, the model factory, the
  # built-in processors, the plug-in types, the bridge, the model, the plug-in collection and
  # the settings, and on top the plug-in object. Its tests may use the whole layer.
  "plugin.base        foundation lua geometry animation"
  "plugin.core        plugin.base"
  "plugin.parameter   plugin.core"
  "plugin.graph       plugin.parameter"
  "plugin.factory     plugin.graph"
  "plugin.processors  plugin.factory"
  "plugin.types       plugin.processors"
  "plugin.bridge      plugin.types"
  "plugin.model       plugin.bridge"
  "plugin.collection  plugin.model"
  "plugin             plugin.collection"
  # Inside the GUI layer: the circuit's views with their delegates, the look and feel and the
  # controller's interface; what makes and names the views (view and component factories, view
  # types and archive types, processor descriptions, controller map); the windows (browsers,
  # setup, about, processor and plug-in editors, window sessions); the controller; and on top the
  # editor and the instance factory. Its tests may use the whole layer.
  "gui.views       plugin toolkit svg"
  "gui.factories   gui.views"
  "gui.windows     gui.factories"
  "gui.controller  gui.windows"
  "gui             gui.controller"
  "scripts    gui lua"
  "host       vst2"
  "top        scripts host"
)

# What both ways share: the areas, what each may include, the judgement and its report. A record
# of the judged stream is "J<tab>including file<tab>where<tab>as written<tab>included file", the
# two files as paths below the source root.
judge='
  # A path with its "." and ".." steps taken ("" when it leaves the tree).
  function normalised(path,    n, part, i, out, depth, k) {
    n = split(path, part, "/"); depth = 0
    for (i = 1; i <= n; i++) {
      if (part[i] == "" || part[i] == ".") continue
      if (part[i] == "..") { if (depth == 0) return ""; depth--; continue }
      kept[++depth] = part[i]
    }
    out = ""
    for (k = 1; k <= depth; k++) out = out (k > 1 ? "/" : "") kept[k]
    return out
  }
  # The area of a path: that of the longest folder, file or file pattern holding it (a "*"
  # stands for any part of one name). Test code of a part of the plug-in or the GUI layer belongs
  # to the whole layer.
  function area_of(path,    d, best, best_length) {
    if (path in area_cache) return area_cache[path]
    best = ""; best_length = -1
    for (d in folder_area)
      if ((index(path, d "/") == 1 || path == d || (d in pattern && path ~ pattern[d])) && length(d) > best_length) {
        best = folder_area[d]; best_length = length(d)
      }
    if (best ~ /^(plugin|gui)\./ && path ~ /\/(tests|testing)\//) { sub(/\..*/, "", best) }
    return area_cache[path] = best
  }
  # Whether <file> may include <target>, both paths below the root.
  function allowed(file, target,    area, to) {
    area = area_of(file); to = area_of(target)
    if (area == "" || to == "" || (area, to) in may) return 1
    return to == "host" && file ~ /\/(tests|testing)\//
  }
  function refuse(file, where, written, target) {
    printf "%s%s: includes \"%s\" (%s): the %s layer may not include the %s layer\n", file, where, written, target, area_of(file), area_of(target) > "/dev/stderr"
    failures++
  }
  function judged(file, where, written, target) {
    if (target != "" && !allowed(file, target)) refuse(file, where, written, target)
  }
  function fail(text) { print text > "/dev/stderr"; failures++ }
  BEGIN {
    n = split(folders, lines, "\n")
    for (i = 1; i <= n; i++) {
      k = split(lines[i], w, " ")
      for (j = 2; j <= k; j++) {
        folder_area[w[j]] = w[1]
        if (index(w[j], "*")) {
          re = w[j]; gsub(/\./, "\\.", re); gsub(/\*/, "[^/]*", re)
          pattern[w[j]] = "^" re "$"
        }
      }
    }
    n = split(builds_on, lines, "\n")
    for (i = 1; i <= n; i++) {
      k = split(lines[i], w, " ")
      if (k == 0) continue
      deps[w[1]] = ""
      for (j = 2; j <= k; j++) deps[w[1]] = deps[w[1]] " " w[j]
    }
    # may[a, b]: area a may include area b (itself and, transitively, what it builds on).
    for (a in deps) {
      todo = a; may[a, a] = 1
      while (todo != "") {
        split(todo, t, " "); head = t[1]; sub(/^[^ ]+ ?/, "", todo)
        k = split(deps[head], w, " ")
        for (j = 1; j <= k; j++) if (!((a, w[j]) in may)) { may[a, w[j]] = 1; todo = todo " " w[j] }
        sub(/^ +/, "", todo)
      }
    }
    failures = 0
  }
'
finish='
  END {
    if (failures > 0) {
      printf "check-layers: %d include(s) or file(s) out of the layers (see the Layers paragraph of README.md)\n", failures > "/dev/stderr"
      exit 1
    }
    print "check-layers: every include keeps to the layers" what
  }
'
areas_in() { printf '%s\n' "${folders[@]}" | grep -v '^ *#'; }
rules_in() { printf '%s\n' "${builds_on[@]}" | grep -v '^ *#'; }

# The area of each file named (below the source root, or an absolute path in it), as "file<tab>
# area", so that the build keeps the files of one area together (a unity unit holds one area).
if $naming_areas; then
  [ ${#areas[@]} -gt 0 ] || exit 0
  printf '%s\n' "${areas[@]}" |
    awk -v folders="$(areas_in)" -v builds_on="$(rules_in)" -v root="$root" "$judge"'
      {
        path = $0
        if (index(path, root "/") == 1) path = substr(path, length(root) + 2)
        printf "%s\t%s\n", $0, area_of(path)
      }'
  exit
fi

# Every symbolic link of the tree that stays in it, as "link<tab>what it names" below the root.
links_of_tree() {
  find . -path ./.git -prune -o -type l -print | sed 's|^\./||' | while IFS= read -r link; do
    real=$(realpath -m -- "$link")
    case "$real" in "$root"/*) printf '%s\t%s\n' "$link" "${real#"$root"/}" ;; esac
  done
}

if [ -z "$compiled" ]; then
  # One pass over every line of every file: grep names the file and line, awk reads them as the
  # preprocessor does and judges the includes. Folders of a build are skipped (as CMake's globs
  # skip them).
  find . \( -path ./.git -o -path ./build -o -path './build-*' -o -type d -exec test -e '{}/CMakeCache.txt' \; \) -prune -o \
         -xtype f \( -name '*.h' -o -name '*.hpp' -o -name '*.hh' -o -name '*.hxx' -o -name '*.inc' -o -name '*.ipp' \
                     -o -name '*.tpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.cxx' -o -name '*.c' \) -print0 |
    xargs -0 -r grep -Hn '' |
    awk -v folders="$(areas_in)" -v builds_on="$(rules_in)" -v links="$(links_of_tree)" -v what="" "$judge"'
      function exists(path,    line, found) {
        if (path in exists_cache) return exists_cache[path]
        found = ((getline line < path) >= 0); close(path)
        return exists_cache[path] = found
      }
      # The path a path below the root really is: through the links of the tree, a link to a
      # folder included.
      function resolved(path,    turns, l, changed) {
        for (turns = 0; turns < 40; turns++) {
          changed = 0
          for (l in link_target)
            if (path == l || index(path, l "/") == 1) { path = normalised(link_target[l] substr(path, length(l) + 1)); changed = 1; break }
          if (!changed) break
        }
        return path
      }
      # The file an include names, below the source root: a quoted name that starts with . or
      # that names a file beside the including one is read from the including file folder.
      function named_file(file, included, quoted,    dir, beside) {
        dir = file; if (!sub(/\/[^\/]*$/, "", dir)) dir = "."
        if (quoted) {
          beside = normalised(dir "/" included)
          if (included ~ /^\./ || (beside != "" && exists(beside))) return resolved(beside)
        }
        return resolved(normalised(included))
      }
      # The code of a logical line: comments out (a block comment may run on from an earlier
      # line of the same file), strings and characters kept as they are.
      function code_of(text,    out, i, n, c, d, q) {
        out = ""; n = length(text); i = 1
        while (i <= n) {
          c = substr(text, i, 1); d = substr(text, i, 2)
          if (in_comment) {
            if (d == "*/") { in_comment = 0; out = out " "; i += 2 } else i++
            continue
          }
          if (d == "/*") { in_comment = 1; i += 2; continue }
          if (d == "//") break
          if (c == "\"" || (c == "\047" && (i == 1 || substr(text, i - 1, 1) !~ /[[:alnum:]_]/))) {
            q = c; out = out c; i++
            while (i <= n) {
              c = substr(text, i, 1); out = out c; i++
              if (c == "\\" && i <= n) { out = out substr(text, i, 1); i++; continue }
              if (c == q) break
            }
            continue
          }
          out = out c; i++
        }
        return out
      }
      BEGIN {
        n = split(links, lines, "\n")
        for (i = 1; i <= n; i++) if (split(lines[i], w, "\t") == 2) link_target[w[1]] = w[2]
      }
      {
        # ./path/file.h:12:text (every line of every file comes by: a file without an include
        # line is still named)
        file = $0; sub(/^\.\//, "", file); sub(/:.*/, "", file)
        if (file != current) {
          current = file; in_comment = 0; pending = ""
          if (area_of(file) == "") fail(file ": belongs to no area: give its folder a line in tools/check-layers.sh")
        }
        if (area_of(file) == "") next
        rest = substr($0, length(file) + 4); number = rest; sub(/:.*/, "", number)
        line = rest; sub(/^[^:]*:/, "", line)
        # A line ending in a backslash goes on in the next one, before anything else is read.
        if (pending != "") { line = pending line; number = pending_number }
        if (line ~ /\\$/) {
          if (pending == "") pending_number = number
          pending = substr(line, 1, length(line) - 1)
          next
        }
        pending = ""
        line = code_of(line)
        if (line !~ /^[[:space:]]*(#|%:)[[:space:]]*include(_next)?([^[:alnum:]_]|$)/) next
        sub(/^[[:space:]]*(#|%:)[[:space:]]*include(_next)?[[:space:]]*/, "", line)
        if (line !~ /^["<]/) {
          fail(file ":" number ": includes a file named by a macro (" line "): the layer check cannot judge it; name the file")
          next
        }
        quoted = (line ~ /^"/)
        included = line; sub(/^["<]/, "", included); sub(/[">].*/, "", included)
        judged(file, ":" number, included, named_file(file, included, quoted))
      }
    '"$finish"
  exit
fi

# The dependency lists of the build's objects: "O<tab>object<tab>file it read" (the first file
# an object read is its source), from ninja's log or from the .d files the compiler left. The
# compiler names the files it read from the build folder (as "../gui/View.h" where the build
# sits inside the tree); they are read from there.
from_build='
  function from_build(path) { return path ~ /^\// ? path : build "/" path }
'
dependency_lists() {
  if [ -f "$compiled/build.ninja" ]; then
    # Only the objects of the build as it is now, and only lists that are up to date.
    ninja -C "$compiled" -t targets all 2>/dev/null | sed 's/: .*//' >"$lists.objects"
    ninja -C "$compiled" -t deps 2>/dev/null | awk -v objects="$lists.objects" -v build="$compiled" "$from_build"'
      BEGIN { while ((getline line < objects) > 0) built[line] = 1 }
      /^[^ ]/ { object = $1; sub(/:$/, "", object); valid = ($0 ~ /\(VALID\)$/) && (object in built); next }
      /^    / && valid { sub(/^ +/, ""); printf "O\t%s\t%s\n", object, from_build($0) }'
  else
    find "$compiled" -name '*.d' -print0 | xargs -0 -r awk -v build="$compiled" "$from_build"'
      FNR == 1 { object = FILENAME; sub(/\.d$/, "", object); started = 0 }
      {
        line = $0; sub(/\\$/, "", line)
        if (!started) { if (!sub(/^[^:]*:/, "", line)) next; started = 1 }
        n = split(line, w, " ")
        for (i = 1; i <= n; i++) printf "O\t%s\t%s\n", object, from_build(w[i])
      }'
  fi
}

lists=$(mktemp)
trap 'rm -f "$lists" "$lists.names" "$lists.real" "$lists.objects"' EXIT
dependency_lists >"$lists"
[ -s "$lists" ] || { echo "check-layers: $compiled holds no dependency lists: build it first" >&2; exit 1; }
# Every file read, as the file it really is (through links), below the root or outside it.
cut -f3 "$lists" | sort -u >"$lists.names"
tr '\n' '\0' <"$lists.names" | xargs -0 -r realpath -m -- | paste "$lists.names" - >"$lists.real"

cat "$lists.real" "$lists" |
  awk -F '\t' -v folders="$(areas_in)" -v builds_on="$(rules_in)" -v root="$root" -v build="$compiled" \
      -v what=" (as compiled in $compiled)" "$judge"'
    # A path below the root ("" outside it, or inside the build folder).
    function below_root(path) {
      if (index(path, build "/") == 1 || index(path, root "/") != 1) return ""
      return substr(path, length(root) + 2)
    }
    NF == 2 { real[$1] = $2; next }
    {
      object = $2; name = $3
      if (!(object in source)) {
        source[object] = name
        order[++objects] = object
        # A unity unit is a file of the build that includes the sources of one folder.
        if (name ~ /\/Unity\/unity_[^\/]*\.(cxx|c)$/ && index(name, build "/") == 1) {
          while ((getline line < name) > 0)
            if (line ~ /^#include "/) { sub(/^#include "/, "", line); sub(/"$/, "", line); unit_sources[object] = unit_sources[object] "\n" line }
          close(name)
        } else unit_sources[object] = "\n" name
        if (name ~ /cmake_pch\.hxx\.cxx$/) pch[object] = 1
        next
      }
      read[object] = read[object] "\n" name
    }
    END {
      # What the precompiled headers bring.
      for (object in pch) { n = split(read[object], w, "\n"); for (i = 2; i <= n; i++) from_pch[w[i]] = 1 }
      for (o = 1; o <= objects; o++) {
        object = order[o]
        if (object in pch) continue
        n = split(unit_sources[object], srcs, "\n")
        m = split(read[object], w, "\n")
        split("", kinds)
        for (s = 2; s <= n; s++) {
          file = below_root(srcs[s] in real ? real[srcs[s]] : srcs[s])
          if (file == "" || area_of(file) == "") continue
          # The files of one unit are judged once for each area (and test code) among them.
          kind = area_of(file) (file ~ /\/(tests|testing)\// ? " test" : "")
          if (kind in kinds) continue
          kinds[kind] = 1
          where = n > 2 ? " (or another file of the unit " object ")" : " (compiled into " object ")"
          for (i = 2; i <= m; i++) {
            if (w[i] in from_pch) continue
            target = below_root(w[i] in real ? real[w[i]] : w[i])
            if (target == "" || allowed(file, target) || ((object, target) in told)) continue
            told[object, target] = 1
            refuse(file, where, below_root(w[i]) != "" ? below_root(w[i]) : w[i], target)
          }
        }
      }
    }
  '"$finish"
