#!/usr/bin/env bash
# ctest-label: subsystem-1
# The layer check on a small tree of temporary files: clean includes pass; a planted upward
# include, in any of its forms, fails the check and is named with its file and line.
set -euo pipefail
check="$(cd "$(dirname "$0")/.." && pwd)/check-layers.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cd "$tree"
mkdir -p tarsel/com/tests tarsel/glint/components/tests processing/parameter platform/vst2 main
fail() { echo "FAILED: $*" >&2; exit 1; }
# The check must refuse the tree, naming each of the given reports and no other.
expect_refused() {
  local what=$1
  shift
  if "$check" "$tree" >out.txt 2>&1; then fail "an include up $what passed"; fi
  for report in "$@"; do grep -q "$report" out.txt || fail "$(cat out.txt)"; done
  [ "$(grep -c 'may not include' out.txt)" = $# ] || fail "more than the $# planted includes reported: $(cat out.txt)"
}

# Downward and sideways-allowed includes, tests using the stand-in host, the top.
echo '#include "platform/vst2/Vst2Abi.h"' >tarsel/com/Lock.h
printf '#include "tarsel/com/Lock.h"\n#include "platform/host/HostedEffect.h"\n' >tarsel/com/tests/LockTest.cpp
printf '#include "tarsel/glint/components/Animation.h"\n#include "tarsel/com/Lock.h"\n' >processing/parameter/Inertia.h
echo '#include "tarsel/glint/Graphics.h"' >tarsel/glint/components/Window.h
echo '#include "processing/Graph.h"' >main/pluginMain.cpp
"$check" "$tree" >/dev/null 2>&1 || fail "a clean tree is refused"

# One planted upward include (indented, as in a conditional block) fails the check.
printf '#pragma once\n#if 1\n  #  include "processing/Graph.h"\n#endif\n' >tarsel/com/Planted.h
if "$check" "$tree" >out.txt 2>&1; then fail "the planted include passed"; fi
grep -q 'tarsel/com/Planted.h:3: includes "processing/Graph.h" (processing/Graph.h): the foundation layer may not include the plugin.graph layer' out.txt ||
  fail "the report does not name the planted include: $(cat out.txt)"
[ "$(grep -c 'may not include' out.txt)" = 1 ] || fail "more than the planted include reported: $(cat out.txt)"
rm tarsel/com/Planted.h

# The upward include in each of its disguises: angle brackets, a path relative to the including
# file, a path that climbs out of a lower folder again. Each fails the check, named as written
# and as the file it names.
for form in '#include <processing/Graph.h>' '#include "../../processing/Graph.h"' \
            '#include "tarsel/com/../../processing/Graph.h"' '#include "./../../processing/Graph.h"'; do
  echo "$form" >tarsel/com/Planted.h
  if "$check" "$tree" >out.txt 2>&1; then fail "the planted form passed: $form"; fi
  grep -q 'tarsel/com/Planted.h:1: includes ".*processing/Graph.h" (processing/Graph.h): the foundation layer may not include the plugin.graph layer' out.txt ||
    fail "the report does not name the planted form $form: $(cat out.txt)"
  [ "$(grep -c 'may not include' out.txt)" = 1 ] || fail "more than the planted form reported: $(cat out.txt)"
done
rm tarsel/com/Planted.h
# Angle includes of package headers and a header beside the file pass.
printf '#include <boost/optional.hpp>\n#include <vector>\n#include "Lock.h"\n' >tarsel/com/Beside.h
"$check" "$tree" >/dev/null 2>&1 || fail "package headers or a header beside the file are refused"
rm tarsel/com/Beside.h

# A file of code in a folder that no area holds fails the check.
mkdir -p extras
echo 'int x;' >extras/Stray.cpp
if "$check" "$tree" >out.txt 2>&1; then fail "a file outside every area passed"; fi
grep -q 'extras/Stray.cpp: belongs to no area' out.txt || fail "$(cat out.txt)"
rm -r extras

# Inside the plug-in layer the parts keep their order: the graph may not reach the model above
# it, nor the model the plug-in collection (a file pattern and a folder); the parameters may use
# the helpers below them; a part's test code may use the whole layer.
mkdir -p processing/parameter/tests processing/testing com
echo '#include "processing/ModelController.h"' >processing/GraphSerialization.cpp
echo '#include "com/PluginCollection.h"' >processing/ModelFactory.h
printf '#include "processing/StateTrailer.h"\n#include "com/kexError/KEXError.h"\n' >processing/parameter/ConnectionOperator.h
echo '#include "processing/testing/GraphRig.h"' >processing/parameter/tests/InertiaTest.cpp
echo '#include "processing/GridwellPlug.h"' >processing/testing/GraphRig.h
expect_refused "the plug-in layer" \
  'processing/GraphSerialization.cpp:1: .*the plugin.graph layer may not include the plugin.model layer' \
  'processing/ModelFactory.h:1: .*the plugin.factory layer may not include the plugin.collection layer'
rm processing/GraphSerialization.cpp processing/ModelFactory.h
"$check" "$tree" >/dev/null 2>&1 || fail "includes down the plug-in layer are refused"

# Inside the GUI layer the parts keep their order too: a delegate may not reach the controller
# above it (only its interface beside it), nor the browser the controller; a window may use the
# factories below it, the controller the windows, and a part's test code the whole layer.
mkdir -p gui/components/ui/tests gui/components/browser gui/testing
echo '#include "gui/GwlControl.h"' >gui/components/ui/GwlNodeUI.cpp
echo '#include "gui/ControllerWindows.h"' >gui/components/browser/GwlMainBrowserCtrl.cpp
printf '#include "gui/GwlComponentFactory.h"\n#include "gui/ProcessorDescriptions.h"\n' >gui/components/browser/GwlMainBrowserCtrl.h
printf '#include "gui/components/browser/GwlMainBrowser.h"\n#include "gui/components/IGwlControl.h"\n' >gui/ControllerWindows.h
printf '#include "gui/components/IGwlControl.h"\n#include "gui/components/GwlCircuidView.h"\n' >gui/components/ui/GwlSvgNodeUI.cpp
echo '#include "gui/testing/ShownCircuit.h"' >gui/components/ui/tests/NodeUITest.cpp
echo '#include "gui/components/GridwellEditor.h"' >gui/testing/ShownCircuit.h
expect_refused "the GUI layer" \
  'gui/components/ui/GwlNodeUI.cpp:1: .*the gui.views layer may not include the gui.controller layer' \
  'gui/components/browser/GwlMainBrowserCtrl.cpp:1: .*the gui.windows layer may not include the gui.controller layer'
rm gui/components/ui/GwlNodeUI.cpp gui/components/browser/GwlMainBrowserCtrl.cpp
"$check" "$tree" >/dev/null 2>&1 || fail "includes down the GUI layer are refused"

# The build asks for the parts of its files, to keep each part of a folder in a unit of its own;
# a test file belongs to its whole layer, and no file named gives no answer (and no check). The
# files are those of the tree the check is in, named below it or with its absolute path.
own=$(cd "$(dirname "$check")/.." && pwd -P)
printf '%s\t%s\n' "$own/gui/components/About.cpp" gui.windows gui/components/ui/GwlNodeUI.cpp gui.views \
  gui/components/ui/tests/NodeUITest.cpp gui processing/Graph.cpp plugin.graph >expected.txt
"$check" --areas "$own/gui/components/About.cpp" gui/components/ui/GwlNodeUI.cpp \
  gui/components/ui/tests/NodeUITest.cpp processing/Graph.cpp >out.txt 2>&1 || fail "$(cat out.txt)"
cmp -s expected.txt out.txt || fail "the areas named: $(cat out.txt)"
[ -z "$("$check" --areas 2>&1)" ] || fail "--areas without files answered"

# The plug-in code may not reach the windows, nor product code the stand-in host.
echo '#include "tarsel/glint/components/Window.h"' >processing/Editor.h
echo '#include "platform/host/HostedEffect.h"' >processing/Hosting.h
if "$check" "$tree" >out.txt 2>&1; then fail "plug-in code including the windows passed"; fi
grep -q 'processing/Editor.h:1: .*the plugin layer may not include the toolkit layer' out.txt || fail "$(cat out.txt)"
grep -q 'processing/Hosting.h:1: .*the plugin layer may not include the host layer' out.txt || fail "$(cat out.txt)"
rm processing/Editor.h processing/Hosting.h

# A build configured below an area is skipped by the check and by CMake's globs alike: neither
# reads CMake's own probe sources there, and a folder that is merely named build is read by both.
mkdir -p tarsel/com/build-probe/CMakeFiles tarsel/com/build
touch tarsel/com/build-probe/CMakeCache.txt
echo '#include "processing/Graph.h"' >tarsel/com/build-probe/CMakeFiles/Probe.cpp
echo 'int kept;' >tarsel/com/build/Kept.cpp
"$check" "$tree" >out.txt 2>&1 || fail "a build folder below an area is read: $(cat out.txt)"
cat >globs.cmake <<EOF
set(CMAKE_SOURCE_DIR "$tree")
include("$(dirname "$check")/../cmake/SourceGlobs.cmake")
gridwell_glob_code(found tarsel/com)
message("\${found}")
EOF
cmake -P globs.cmake >out.txt 2>&1 || fail "$(cat out.txt)"
grep -q 'tarsel/com/build/Kept.cpp' out.txt || fail "CMake's glob left out a folder named build: $(cat out.txt)"
if grep -q 'Probe.cpp' out.txt; then fail "CMake's glob reads a build folder: $(cat out.txt)"; fi
echo "check-layers test passed"
