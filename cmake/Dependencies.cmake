find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS
  serialization thread filesystem system regex date_time chrono timer)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.2-c++)
pkg_check_modules(SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-ft cairo-xlib fontconfig)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)

# Every external library of the plug-in, in one interface target.
add_library(gridwell_deps INTERFACE)
target_include_directories(gridwell_deps INTERFACE ${CMAKE_SOURCE_DIR})
target_link_libraries(gridwell_deps INTERFACE
  Boost::serialization Boost::thread Boost::filesystem Boost::system Boost::regex
  Boost::date_time Boost::chrono Boost::timer
  PkgConfig::LUA PkgConfig::SQLITE PkgConfig::CAIRO PkgConfig::TINYXML PkgConfig::X11
  Threads::Threads rt ${CMAKE_DL_LIBS})
