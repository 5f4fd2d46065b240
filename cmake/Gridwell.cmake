# Build helpers: the areas (one library per layer), the test-support library, the tests and
# the benchmarks.
#
# Sources are found by globbing, so adding a file to an area needs no edit here. An area with no
# source file yet is an interface library that only carries its dependencies; its first source
# file makes it a static library (the globs re-run at build time). Test sources live in a
# `tests/` folder beside the code they test, benchmarks in `bench/`; both are left out of the
# areas. Code in a `testing/` folder (fakes, rigs, helpers shared by tests) is left out of the
# areas too and goes into the one test-support library, linked into every test program and
# benchmark and never into the plug-ins. Every test file names its label in a line of the form
#     // ctest-label: subsystem-N
# and the test files of one folder that share a label build into one test program, linked
# against the area that owns the folder (and what that area depends on), not against the
# whole plug-in.

include(${CMAKE_CURRENT_LIST_DIR}/SourceGlobs.cmake)

set(GRIDWELL_PCH ${CMAKE_SOURCE_DIR}/cmake/pch.h)
option(GRIDWELL_UNITY "Compile the .cpp files of one folder as one unit (see gridwell_unity)" ON)
set(GRIDWELL_AREAS "" CACHE INTERNAL "")
set(GRIDWELL_AREA_DIRS "" CACHE INTERNAL "")
set(GRIDWELL_PCH_OWNER "" CACHE INTERNAL "")
set(GRIDWELL_PCH_EXE_OWNER "" CACHE INTERNAL "")
set(GRIDWELL_PCH_TEST_OWNER "" CACHE INTERNAL "")
set(GRIDWELL_PCH_BENCH_OWNER "" CACHE INTERNAL "")

# The top folders that hold code: where tests and test-support code are looked for.
set(GRIDWELL_CODE_ROOTS com gui processing scripts tarsel OS_Specific platform)

function(gridwell_sources out)
  cmake_parse_arguments(A "" "" "DIRS;EXCLUDE" ${ARGN})
  set(result)
  foreach(dir IN LISTS A_DIRS)
    if(dir MATCHES "\\.(cpp|c|h)$")
      # A single file of a folder that belongs to another area.
      if(dir MATCHES "\\.c(pp)?$")
        list(APPEND result ${CMAKE_SOURCE_DIR}/${dir})
      endif()
      continue()
    endif()
    gridwell_glob_code(found ${dir})
    list(APPEND result ${found})
  endforeach()
  list(FILTER result EXCLUDE REGEX "/(tests|testing|bench|fuzz)/")
  foreach(ex IN LISTS A_EXCLUDE)
    list(FILTER result EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${ex}(/|$)")
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# gridwell_area(name DIRS dir-or-file... [EXCLUDE dir-or-file...] [DEPENDS target...] [TEST_DEPENDS target...]
#               [NOT_IN_PLUGIN] [NO_UNITY])
# One layer of the source tree: a static library of the sources below DIRS (an interface library
# while there are none), linked against DEPENDS (other areas and the external packages this area
# itself uses). TEST_DEPENDS are linked into the test programs of the area only. The plug-ins
# link every area but those marked NOT_IN_PLUGIN (the stand-in host). NO_UNITY compiles every
# file of the area alone (see gridwell_unity).
function(gridwell_area name)
  cmake_parse_arguments(A "NOT_IN_PLUGIN;NO_UNITY" "" "DIRS;EXCLUDE;DEPENDS;TEST_DEPENDS" ${ARGN})
  gridwell_sources(srcs DIRS ${A_DIRS} EXCLUDE ${A_EXCLUDE})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPENDS})
    gridwell_use_pch(${name})
    if(NOT A_NO_UNITY)
      gridwell_unity(${name})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPENDS})
  endif()
  set_property(GLOBAL PROPERTY GW_AREA_${name}_TEST_DEPENDS ${A_TEST_DEPENDS})
  if(NOT A_NOT_IN_PLUGIN)
    set(GRIDWELL_AREAS ${GRIDWELL_AREAS} ${name} CACHE INTERNAL "")
  endif()
  set(dirs ${GRIDWELL_AREA_DIRS})
  foreach(dir IN LISTS A_DIRS)
    list(APPEND dirs "${dir}=${name}")
  endforeach()
  foreach(dir IN LISTS A_EXCLUDE)
    list(APPEND dirs "${dir}=")
  endforeach()
  set(GRIDWELL_AREA_DIRS ${dirs} CACHE INTERNAL "")
endfunction()

# The area that owns <dir> (a path below the source tree): the longest area folder above it,
# or nothing when no area holds it.
function(gridwell_area_of dir out)
  set(best "")
  set(best_length -1)
  foreach(entry IN LISTS GRIDWELL_AREA_DIRS)
    string(REGEX REPLACE "=.*" "" area_dir "${entry}")
    string(REGEX REPLACE ".*=" "" area "${entry}")
    string(LENGTH "${area_dir}" length)
    if(NOT (dir STREQUAL area_dir OR dir MATCHES "^${area_dir}/"))
      continue()
    endif()
    # One folder can be an area's own and another area's exclusion (the drawing area leaves out
    # the toolkit's folder): the area that claims it wins, whichever was declared first.
    if(length GREATER best_length OR (length EQUAL best_length AND best STREQUAL "" AND NOT area STREQUAL ""))
      set(best "${area}")
      set(best_length ${length})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# gridwell_link_check(area)
# A program that links every object of the area with only the area's declared dependencies:
# an undeclared dependency, or a reference up the layers, fails the build here.
function(gridwell_link_check area)
  get_target_property(type ${area} TYPE)
  if(NOT type STREQUAL "STATIC_LIBRARY")
    return()
  endif()
  add_executable(linkcheck_${area} ${CMAKE_SOURCE_DIR}/cmake/LinkCheck.cpp)
  target_link_libraries(linkcheck_${area} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${area}>")
endfunction()

# One precompiled header (standard library and the heavy boost headers), built once for the
# libraries, once for the test programs and once for the benchmarks (GoogleTest and Google
# Benchmark add definitions) and once for the other programs (they differ in -fPIC and -fPIE).
function(gridwell_use_pch target)
  cmake_parse_arguments(A "TEST;BENCH" "" "" ${ARGN})
  get_target_property(type ${target} TYPE)
  if(A_TEST)
    set(owner_var GRIDWELL_PCH_TEST_OWNER)
  elseif(A_BENCH)
    set(owner_var GRIDWELL_PCH_BENCH_OWNER)
    target_compile_definitions(${target} PRIVATE GRIDWELL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                 GRIDWELL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  elseif(type STREQUAL "EXECUTABLE")
    set(owner_var GRIDWELL_PCH_EXE_OWNER)
    # Every program is compiled with the same definitions, so that all of them can share one header.
    target_compile_definitions(${target} PRIVATE GRIDWELL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                 GRIDWELL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  else()
    set(owner_var GRIDWELL_PCH_OWNER)
  endif()
  if("${${owner_var}}" STREQUAL "" AND A_TEST)
    # The test programs' header belongs to a program of its own that links only GoogleTest: owned
    # by the first test program, it made every test program wait for that program's libraries.
    add_executable(gw_pch_test ${CMAKE_SOURCE_DIR}/cmake/LinkCheck.cpp)
    target_link_libraries(gw_pch_test PRIVATE GTest::gtest GTest::gmock gw_test_program)
    target_include_directories(gw_pch_test PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_definitions(gw_pch_test PRIVATE GRIDWELL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                   GRIDWELL_BINARY_DIR="${CMAKE_BINARY_DIR}")
    target_precompile_headers(gw_pch_test PRIVATE ${GRIDWELL_PCH})
    set(${owner_var} gw_pch_test CACHE INTERNAL "")
  endif()
  if("${${owner_var}}" STREQUAL "")
    target_precompile_headers(${target} PRIVATE ${GRIDWELL_PCH})
    set(${owner_var} ${target} CACHE INTERNAL "")
  else()
    target_precompile_headers(${target} REUSE_FROM ${${owner_var}})
  endif()
endfunction()

# gridwell_unity(target)
# Unity build: the .cpp files of <target> that sit in one folder are compiled as one unit (a test
# program is one folder and label). Most of a unit's time goes into the headers it includes, and
# the files of a folder include nearly the same ones, so this roughly halves the build's CPU time.
# A unit is a whole folder, never a batch of some size, so a file joins the same files from the
# moment it is added: a name it shares with another file of the folder fails its first build, not
# a later build in which someone else's file has moved the batches. The compiler launcher
# cmake/unity-compile.sh explains such a failure. A file with a line `// unity-build: off` is
# compiled alone; -DGRIDWELL_UNITY=OFF compiles every file alone.
function(gridwell_unity target)
  if(NOT GRIDWELL_UNITY)
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  # Where a folder holds files of two parts of a layer (tools/check-layers.sh names them), each
  # part is a unit of its own: the layer check judges a unit by what all of its files read.
  list(FILTER srcs INCLUDE REGEX "\\.(cpp|c)$")
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/tools/check-layers.sh --areas ${srcs}
                  OUTPUT_VARIABLE areas RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "tools/check-layers.sh --areas failed for ${target}")
  endif()
  string(REPLACE "\n" ";" areas "${areas}")
  foreach(line IN LISTS areas)
    if(NOT line MATCHES "^(.*)\t(.*)$")
      continue()
    endif()
    set(f ${CMAKE_MATCH_1})
    set(area ${CMAKE_MATCH_2})
    file(STRINGS ${f} alone REGEX "^// unity-build: off" LIMIT_COUNT 1)
    if(alone)
      set_source_files_properties(${f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      continue()
    endif()
    get_filename_component(dir ${f} DIRECTORY)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    string(REGEX REPLACE "[^A-Za-z0-9]" "_" group "${rel}")
    if(area MATCHES "\\.")
      string(REGEX REPLACE "[^A-Za-z0-9]" "_" part "${area}")
      string(APPEND group "_${part}")
    endif()
    set_source_files_properties(${f} PROPERTIES UNITY_GROUP ${group})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  foreach(lang CXX C)
    set(launcher ${CMAKE_SOURCE_DIR}/cmake/unity-compile.sh ${CMAKE_${lang}_COMPILER_LAUNCHER})
    set_target_properties(${target} PROPERTIES ${lang}_COMPILER_LAUNCHER "${launcher}")
  endforeach()
  # GCC warns about types of an anonymous namespace used by types of the main file's headers only
  # outside the main file: in a unit every file but the first is outside.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# The compile usage (include folders, definitions, options) of <targets> and of every target
# they link, without linking them.
function(gridwell_compile_usage target)
  set(pending ${ARGN})
  set(seen)
  while(pending)
    list(POP_FRONT pending t)
    if(NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
      set_property(TARGET ${target} APPEND PROPERTY ${property} "$<TARGET_PROPERTY:${t},INTERFACE_${property}>")
    endforeach()
    get_target_property(deps ${t} INTERFACE_LINK_LIBRARIES)
    if(deps)
      list(APPEND pending ${deps})
    endif()
  endwhile()
endfunction()

# The test-support library `gw_testing`: every source of a `testing/` folder, in one static
# library linked into every test program and benchmark. It is compiled with the usage of the
# areas that own those folders but does not link them: each test program links its own area
# after it, so a test program of the foundation pulls no support code of a higher layer and
# needs no higher library (the support of a layer is only pulled by tests that call it).
function(gridwell_testing_library)
  find_package(GTest REQUIRED)
  # The compile options of all test code (test programs, their support, fixtures, replays). GCC's
  # variable-tracking assignments are a fifth of an optimised test unit's compile time, spent on
  # the locations of locals in code nobody steps through at -O2; types, functions and lines stay.
  add_library(gw_test_code INTERFACE)
  target_compile_options(gw_test_code INTERFACE $<$<CXX_COMPILER_ID:GNU>:-fno-var-tracking-assignments>)
  # The test programs' own units (not their support library, which the benchmarks link too) are
  # optimised at -O1 in the default build: a quarter less compile time than -O2. The code under
  # test keeps its libraries' -O2, and the tests already pass in the far slower sanitizer builds.
  # (-O0 compiles no faster overall and makes the damage campaigns, whose loops are test code,
  # half again as slow.) Their debug information is the line tables (-g1), a fifth of their
  # compile time less: a failure's backtrace keeps its functions, files and lines; gdb shows
  # no locals of a test's own code.
  add_library(gw_test_program INTERFACE)
  target_link_libraries(gw_test_program INTERFACE gw_test_code)
  target_compile_options(gw_test_program INTERFACE "$<$<CONFIG:RelWithDebInfo>:-O1;-g1>")
  set(srcs)
  set(areas)
  foreach(top IN LISTS GRIDWELL_CODE_ROOTS)
    gridwell_glob_code(found ${top})
    list(FILTER found INCLUDE REGEX "/testing/")
    foreach(f IN LISTS found)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
      string(REGEX REPLACE "/testing/.*" "" owner_dir "${rel}")
      gridwell_area_of(${owner_dir} area)
      list(APPEND areas ${area})
      list(APPEND srcs ${f})
    endforeach()
  endforeach()
  if(srcs)
    add_library(gw_testing STATIC ${srcs})
    target_include_directories(gw_testing PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(gw_testing PUBLIC GTest::gtest GTest::gmock gw_test_code)
    gridwell_compile_usage(gw_testing ${areas})
    target_compile_definitions(gw_testing PRIVATE GRIDWELL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                  GRIDWELL_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gridwell_unity(gw_testing)
  else()
    add_library(gw_testing INTERFACE)
    target_include_directories(gw_testing INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(gw_testing INTERFACE GTest::gtest GTest::gmock gw_test_code)
  endif()
endfunction()

function(gridwell_collect_tests)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  set(test_files)
  foreach(top IN LISTS GRIDWELL_CODE_ROOTS)
    gridwell_glob_code(found ${top})
    list(APPEND test_files ${found})
  endforeach()
  list(FILTER test_files INCLUDE REGEX "/tests/[^/]+\\.cpp$")
  set(groups)
  foreach(f IN LISTS test_files)
    file(STRINGS ${f} label_line REGEX "^// ctest-label: subsystem-[0-9]+" LIMIT_COUNT 1)
    if(NOT label_line)
      message(FATAL_ERROR "${f}: a test file needs a line '// ctest-label: subsystem-N'")
    endif()
    string(REGEX REPLACE "^// ctest-label: (subsystem-[0-9]+).*" "\\1" label "${label_line}")
    get_filename_component(dir ${f} DIRECTORY)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    string(REGEX REPLACE "[/.]" "_" group "${rel}_${label}")
    string(REPLACE "-" "" group "${group}")
    list(APPEND groups ${group})
    set_property(GLOBAL APPEND PROPERTY GW_TEST_${group}_FILES ${f})
    set_property(GLOBAL PROPERTY GW_TEST_${group}_LABEL ${label})
    string(REGEX REPLACE "/tests(/.*)?$" "" owner_dir "${rel}")
    set_property(GLOBAL PROPERTY GW_TEST_${group}_DIR ${owner_dir})
  endforeach()
  list(REMOVE_DUPLICATES groups)
  foreach(group IN LISTS groups)
    get_property(files GLOBAL PROPERTY GW_TEST_${group}_FILES)
    get_property(label GLOBAL PROPERTY GW_TEST_${group}_LABEL)
    get_property(owner_dir GLOBAL PROPERTY GW_TEST_${group}_DIR)
    # The tests of an area link that area; tests outside any area link them all.
    gridwell_area_of(${owner_dir} area)
    if(area)
      get_property(extra GLOBAL PROPERTY GW_AREA_${area}_TEST_DEPENDS)
      set(libs ${area} ${extra})
    else()
      set(libs ${GRIDWELL_AREAS})
    endif()
    set(exe test_${group})
    add_executable(${exe} ${files})
    target_link_libraries(${exe} PRIVATE gw_test_program gw_testing ${libs} gw_host GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${exe} PRIVATE GRIDWELL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                              GRIDWELL_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gridwell_use_pch(${exe} TEST)
    gridwell_unity(${exe})
    # The tests know nothing of this machine's plug-in folders: a first run finds none (a test of
    # the first run sets its own VST_PATH or HOME). The stand-in dialog program comes first in
    # every test's PATH: a test that reaches a dialog gets a cancel at once instead of a real
    # window waiting for a person.
    set(no_vst_path "VST_PATH=set:${CMAKE_BINARY_DIR}/no-vst-path")
    set(stand_in_path "PATH=path_list_prepend:${CMAKE_SOURCE_DIR}/OS_Specific/linux/com/testing/bin")
    # The discovered tests take the key twice (each is applied); set_tests_properties keeps only
    # the last of a repeated key, so the whole-program runs take one list.
    set(test_environment ENVIRONMENT_MODIFICATION "${no_vst_path}" ENVIRONMENT_MODIFICATION "${stand_in_path}")
    set(whole_environment ENVIRONMENT_MODIFICATION "${no_vst_path}\\;${stand_in_path}")
    # A sanitizer makes a test several times slower (ThreadSanitizer up to ten): the damage
    # campaigns that load thousands of chunks need more than the plain build's 300 s.
    set(test_timeout 300)
    if(GRIDWELL_SANITIZE)
      set(test_timeout 1200)
    endif()
    if(GRIDWELL_SANITIZE STREQUAL "address")
      # Libraries' caches that live until the process ends are not our leaks.
      list(APPEND test_environment ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/lsan-suppressions.txt")
      list(APPEND whole_environment ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/lsan-suppressions.txt")
    endif()
    # The listing runs when ctest starts, and one listing past its timeout stops the whole run:
    # a sanitizer build on a busy machine takes seconds to start a program, past the default 5 s.
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      # A test's name is its suite's name generator's, never the bytes of its parameter.
      NO_PRETTY_VALUES
      PROPERTIES LABELS ${label} TIMEOUT ${test_timeout} ${test_environment}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    # The same program once more as one process, its tests in a shuffled order (the seed is in the
    # output): faults of state that lives as long as the process show only when tests follow one
    # another, which ctest's one test per process never lets them do.
    add_test(NAME ${exe}.whole COMMAND ${exe} --gtest_shuffle WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${exe}.whole PROPERTIES LABELS "${label};whole-process" TIMEOUT 1500 ${whole_environment})
  endforeach()
endfunction()
