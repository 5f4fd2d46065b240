# Instrumented builds warn where plain ones do not (GCC's -Wtsan on the atomic fences inside
# boost.asio, maybe-uninitialized through the sanitizers' inlining; the fuzz programs are built
# by clang, whose warnings differ from GCC's): there they stay warnings, so that they build at all.
if(GRIDWELL_SANITIZE OR GRIDWELL_BUILD_FUZZ)
  set(gridwell_werror_default OFF)
else()
  set(gridwell_werror_default ON)
endif()
option(GRIDWELL_WERROR "Treat compiler warnings as errors" ${gridwell_werror_default})
add_compile_options(-Wall -Wextra -Wpedantic)
# clang knows no "=local" form (its plain -Wshadow also warns about members and globals).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wshadow=local)
endif()
add_compile_options(-Wnon-virtual-dtor -Woverloaded-virtual -Wno-missing-field-initializers)
if(GRIDWELL_WERROR)
  add_compile_options(-Werror)
endif()
# boost 1.74 headers use deprecated bind placeholders and std::iterator; keep our own output clean.
add_compile_definitions(BOOST_BIND_GLOBAL_PLACEHOLDERS BOOST_ALLOW_DEPRECATED_HEADERS)
