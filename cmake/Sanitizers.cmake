if(GRIDWELL_SANITIZE STREQUAL "address")
  # The sanitizers' instrumentation makes GCC report boost::optional members (inside signals2,
  # graph, ...) as maybe used uninitialized; the plain build still checks this warning.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
                      -Wno-maybe-uninitialized)
  add_link_options(-fsanitize=address,undefined)
elseif(GRIDWELL_SANITIZE STREQUAL "thread")
  # Boost.Asio's io_context uses std::atomic_thread_fence, which TSan does not model; GCC warns
  # about it in every file that includes asio, and with warnings as errors the build would stop.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
  add_link_options(-fsanitize=thread)
elseif(NOT GRIDWELL_SANITIZE STREQUAL "")
  message(FATAL_ERROR "GRIDWELL_SANITIZE must be empty, 'address' or 'thread'")
endif()
