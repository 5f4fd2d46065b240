#!/usr/bin/env bash
# Fails on an #include that runs up the layers (or sideways into a layer this one does not build
# on). Usage: tools/check-layers.sh [source-root]   (default: the tree this script is in)
#
# Every file belongs to the area of the longest folder (or file) that holds it, and every file
# of code must belong to one: a new folder gets its line below. An include is judged by the file
# it names, in both forms: "dir/file.h" and <dir/file.h> name a file below the source root (a
# quoted name that starts with . or that names a file beside the including one is read from
# the including file's folder), and the path is normalised first, so "../../processing/x.h"
# and "tarsel/com/../../processing/x.h" are processing/x.h. A file may include its own area and
# the areas its area builds on (transitively). Test code (tests/ and testing/ folders) follows
# its area's rule and may also use the stand-in host. The top (main/, bridge/, bench/, tools/,
# fuzz/, cmake/) sits on all and may include anything. Includes of files outside every area
# (system and package headers) are not judged.
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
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
  "gui        gui"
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
  "gui        plugin toolkit svg"
  "scripts    gui lua"
  "host       vst2"
  "top        scripts host"
)

# One pass over every file and include line: grep lists them, awk judges them.
find . \( -name 'build' -o -name 'build-*' -o -name .git \) -prune -o \
       -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' \) -print0 |
  xargs -0 -r grep -HnE '(^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]+[">])|^' |
  awk -v folders="$(printf '%s\n' "${folders[@]}")" -v builds_on="$(printf '%s\n' "${builds_on[@]}")" '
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
    function exists(path,    line, found) {
      if (path in exists_cache) return exists_cache[path]
      found = ((getline line < path) >= 0); close(path)
      return exists_cache[path] = found
    }
    # The file an include names, below the source root.
    function named_file(file, included, quoted,    dir, beside) {
      dir = file; if (!sub(/\/[^\/]*$/, "", dir)) dir = "."
      if (quoted) {
        beside = normalised(dir "/" included)
        if (included ~ /^\./ || (beside != "" && exists(beside))) return beside
      }
      return normalised(included)
    }
    # The area of a path: that of the longest folder, file or file pattern holding it (a "*"
    # stands for any part of one name). Test code of a part of the plug-in layer belongs to the
    # whole layer.
    function area_of(path,    d, best, best_length) {
      best = ""; best_length = -1
      for (d in folder_area)
        if ((index(path, d "/") == 1 || path == d || (d in pattern && path ~ pattern[d])) && length(d) > best_length) {
          best = folder_area[d]; best_length = length(d)
        }
      if (best ~ /^plugin\./ && path ~ /\/(tests|testing)\//) best = "plugin"
      return best
    }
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
    {
      # ./path/file.h:12:#include "dir/file.h" (every line of every file comes by: a file without
      # an include line is still named)
      file = $0; sub(/^\.\//, "", file); sub(/:.*/, "", file)
      if (!(file in area_cache)) {
        area_cache[file] = area_of(file)
        if (area_cache[file] == "") {
          printf "%s: belongs to no area: give its folder a line in tools/check-layers.sh\n", file > "/dev/stderr"
          failures++
        }
      }
      area = area_cache[file]
      if (area == "") next
      rest = substr($0, length(file) + 4); number = rest; sub(/:.*/, "", number)
      line = rest; sub(/^[^:]*:/, "", line)
      if (line !~ /^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]/) next
      quoted = (line ~ /include[[:space:]]*"/)
      included = line; sub(/^[^"<]*["<]/, "", included); sub(/[">].*/, "", included)
      path = named_file(file, included, quoted)
      if (path == "") next
      target = area_of(path)
      if (target == "" || (area, target) in may) next
      if (target == "host" && file ~ /\/(tests|testing)\//) next
      printf "%s:%s: includes \"%s\" (%s): the %s layer may not include the %s layer\n", file, number, included, path, area, target > "/dev/stderr"
      failures++
    }
    END {
      if (failures > 0) {
        printf "check-layers: %d include(s) or file(s) out of the layers (see the Layers paragraph of README.md)\n", failures > "/dev/stderr"
        exit 1
      }
      print "check-layers: every include keeps to the layers"
    }'
