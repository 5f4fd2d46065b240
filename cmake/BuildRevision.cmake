# Writes the header that names the source tree's short revision ("0000000" outside a checkout),
# and touches it only when the revision changed, so that only what includes it builds again.
#   cmake -DSOURCE=<tree> -DOUT=<header> -P BuildRevision.cmake
execute_process(COMMAND git -C ${SOURCE} rev-parse --short=7 HEAD
                OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
if(failed OR NOT revision MATCHES "^[0-9a-f]+$")
  set(revision 0000000)
endif()
set(text "// Made by the build (cmake/BuildRevision.cmake).\n#pragma once\n#define GRIDWELL_BUILD_REVISION \"${revision}\"\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
