# Checks that the layers stay apart, of the unity builds and of the failure summary, run by ctest.

# The foundation's test program links the foundation and no library of a higher layer: it loads
# none of the drawing, window, Lua or XML libraries and holds no code of the drawing, toolkit or
# plug-in layers (the link check of each area proves the area's own objects need nothing more).
set(foundation_tests test_tarsel_com_tests_subsystem1)
if(TARGET ${foundation_tests})
  add_test(NAME Layers.FoundationTestProgramHoldsNoHigherLayer
           COMMAND sh -c [[
             if ldd "$1" | grep -E 'lib(cairo|X11|Xtst|lua|tinyxml|fontconfig)'; then exit 1; fi
             if nm -C "$1" | grep -E '(^|[^:[:alnum:]_])(gwl::|processing::|com::kexError::|tarsel::glint::)' | head -5 | grep .; then exit 1; fi
             exit 0]] sh $<TARGET_FILE:${foundation_tests}>)
  set_tests_properties(Layers.FoundationTestProgramHoldsNoHigherLayer PROPERTIES LABELS subsystem-1)
endif()

# No include runs up the layers, neither as the sources read nor as the compiler read them (the
# dependency lists of every object this build compiled), and the check itself finds a planted
# one, in each of the forms the compiler accepts.
add_test(NAME Layers.IncludesKeepToTheLayers COMMAND ${CMAKE_SOURCE_DIR}/tools/check-layers.sh ${CMAKE_SOURCE_DIR})
add_test(NAME Layers.CompiledIncludesKeepToTheLayers
         COMMAND ${CMAKE_SOURCE_DIR}/tools/check-layers.sh --compiled ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
add_test(NAME Layers.CheckFailsOnAPlantedUpwardInclude COMMAND ${CMAKE_SOURCE_DIR}/tools/tests/check-layers-test.sh)
set_tests_properties(Layers.IncludesKeepToTheLayers Layers.CompiledIncludesKeepToTheLayers
                     Layers.CheckFailsOnAPlantedUpwardInclude PROPERTIES LABELS subsystem-1)
foreach(form macro continuation comment digraph inc ipp symlink build-folder)
  add_test(NAME Layers.CheckRefusesAnUpwardInclude.${form}
           COMMAND ${CMAKE_SOURCE_DIR}/tools/tests/check-layers-forms-test.sh ${form} ${CMAKE_CXX_COMPILER})
  set_tests_properties(Layers.CheckRefusesAnUpwardInclude.${form} PROPERTIES LABELS subsystem-1)
endforeach()

# The unity builds' launcher explains a name that two files of one unit define.
add_test(NAME Build.UnityClashFailsWithANote
         COMMAND ${CMAKE_SOURCE_DIR}/tools/tests/unity-compile-test.sh ${CMAKE_CXX_COMPILER})
set_tests_properties(Build.UnityClashFailsWithANote PROPERTIES LABELS subsystem-1)

# A failed run ends with what each failed test said.
add_test(NAME Build.FailureSummaryNamesWhatFailed COMMAND ${CMAKE_SOURCE_DIR}/tools/tests/failure-summary-test.sh)
set_tests_properties(Build.FailureSummaryNamesWhatFailed PROPERTIES LABELS subsystem-1)
