# The external packages. Each area links only the ones it uses itself (see CMakeLists.txt);
# scripts in tools/ install them (tools/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS
  serialization thread filesystem system regex date_time chrono timer)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.2-c++)
pkg_check_modules(SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-ft cairo-xlib fontconfig)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst)

# Every target is compiled with the definitions of all boost libraries (BOOST_*_DYN_LINK and
# kin), not only those of the libraries it links: the targets share one precompiled header,
# which is only valid where the definitions are the same.
foreach(component IN ITEMS headers serialization thread atomic filesystem system regex date_time chrono timer)
  if(NOT TARGET Boost::${component})
    continue()
  endif()
  get_target_property(definitions Boost::${component} INTERFACE_COMPILE_DEFINITIONS)
  if(definitions)
    add_compile_definitions(${definitions})
  endif()
endforeach()

# Archive type information is kept per module, not in boost.serialization's process-wide tables
# (tarsel/com/ModuleTypeInfo.h, which the precompiled header includes): with this definition the
# library's own default is never compiled in, so a unit that misses the header fails to build.
add_compile_definitions(BOOST_SERIALIZATION_DEFAULT_TYPE_INFO)
# Targets without the precompiled header get the header on the command line (a unit that includes
# a header before a precompiled one could not use it, so those get it through the latter).
set(gw_no_pch "$<AND:$<STREQUAL:$<TARGET_PROPERTY:PRECOMPILE_HEADERS>,>,$<STREQUAL:$<TARGET_PROPERTY:PRECOMPILE_HEADERS_REUSE_FROM>,>>")
add_compile_options("$<$<AND:$<COMPILE_LANGUAGE:CXX>,${gw_no_pch}>:-include${CMAKE_SOURCE_DIR}/tarsel/com/ModuleTypeInfo.h>")
