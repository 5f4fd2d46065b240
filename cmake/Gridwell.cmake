# Build helpers: source areas, the core library, the tests and the benchmarks.
#
# Sources are found by globbing, so adding a file to an area needs no edit here. Test sources
# live in a `tests/` folder beside the code they test, benchmarks in `bench/`; both are left out
# of the areas. Every test file names its label in a line of the form
#     // ctest-label: subsystem-N
# and the test files of one folder that share a label build into one test program.

set(GRIDWELL_PCH ${CMAKE_SOURCE_DIR}/cmake/pch.h)
set(GRIDWELL_AREAS "" CACHE INTERNAL "")
set(GRIDWELL_PCH_OWNER "" CACHE INTERNAL "")
set(GRIDWELL_PCH_EXE_OWNER "" CACHE INTERNAL "")
set(GRIDWELL_PCH_TEST_OWNER "" CACHE INTERNAL "")

function(gridwell_sources out)
  cmake_parse_arguments(A "" "" "DIRS;EXCLUDE" ${ARGN})
  set(result)
  foreach(dir IN LISTS A_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND result ${found})
  endforeach()
  list(FILTER result EXCLUDE REGEX "/(tests|bench|fuzz)/")
  foreach(ex IN LISTS A_EXCLUDE)
    list(FILTER result EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${ex}/")
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# gridwell_area(name DIRS dir... [EXCLUDE dir...] [STATIC])
# An object library of the area (or a static library with STATIC, for code outside the plug-in).
function(gridwell_area name)
  cmake_parse_arguments(A "STATIC" "" "DIRS;EXCLUDE" ${ARGN})
  gridwell_sources(srcs DIRS ${A_DIRS} EXCLUDE ${A_EXCLUDE})
  if(A_STATIC)
    add_library(${name} STATIC ${srcs} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  else()
    add_library(${name} OBJECT ${srcs} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    set(GRIDWELL_AREAS ${GRIDWELL_AREAS} ${name} CACHE INTERNAL "")
  endif()
  target_link_libraries(${name} PUBLIC gridwell_deps)
  gridwell_use_pch(${name})
endfunction()

# One precompiled header (standard library and the heavy boost headers), built once for the
# libraries, once for the test programs (GoogleTest adds definitions) and once for the other
# programs (they differ in -fPIC and -fPIE).
function(gridwell_use_pch target)
  cmake_parse_arguments(A "TEST" "" "" ${ARGN})
  get_target_property(type ${target} TYPE)
  if(A_TEST)
    set(owner_var GRIDWELL_PCH_TEST_OWNER)
  elseif(type STREQUAL "EXECUTABLE")
    set(owner_var GRIDWELL_PCH_EXE_OWNER)
    # Every program is compiled with the same definitions, so that all of them can share one header.
    target_compile_definitions(${target} PRIVATE GRIDWELL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                 GRIDWELL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  else()
    set(owner_var GRIDWELL_PCH_OWNER)
  endif()
  if("${${owner_var}}" STREQUAL "")
    target_precompile_headers(${target} PRIVATE ${GRIDWELL_PCH})
    set(${owner_var} ${target} CACHE INTERNAL "")
  else()
    target_precompile_headers(${target} REUSE_FROM ${${owner_var}})
  endif()
endfunction()

function(gridwell_core_library name)
  set(objs)
  foreach(area IN LISTS GRIDWELL_AREAS)
    list(APPEND objs $<TARGET_OBJECTS:${area}>)
  endforeach()
  add_library(${name} STATIC ${objs})
  target_link_libraries(${name} PUBLIC gridwell_deps)
endfunction()

function(gridwell_collect_tests)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  set(test_files)
  foreach(top IN ITEMS com gui processing scripts tarsel OS_Specific platform)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${top}/*.cpp)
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
  endforeach()
  list(REMOVE_DUPLICATES groups)
  foreach(group IN LISTS groups)
    get_property(files GLOBAL PROPERTY GW_TEST_${group}_FILES)
    get_property(label GLOBAL PROPERTY GW_TEST_${group}_LABEL)
    set(exe test_${group})
    add_executable(${exe} ${files})
    target_link_libraries(${exe} PRIVATE gridwell_core gw_host GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${exe} PRIVATE GRIDWELL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                              GRIDWELL_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gridwell_use_pch(${exe} TEST)
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS ${label} TIMEOUT 300
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  endforeach()
endfunction()
