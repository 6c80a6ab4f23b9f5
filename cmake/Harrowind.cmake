# Build helpers shared by every folder of the project.

set(HARROWIND_WARNINGS -Wall -Wextra)

if(HARROWIND_SANITIZE)
  set(HARROWIND_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
  add_compile_options(${HARROWIND_SANITIZER_FLAGS})
  add_link_options(${HARROWIND_SANITIZER_FLAGS})
endif()

if(HARROWIND_TSAN)
  if(HARROWIND_SANITIZE)
    message(FATAL_ERROR "HARROWIND_TSAN and HARROWIND_SANITIZE cannot be combined")
  endif()
  set(HARROWIND_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(${HARROWIND_SANITIZER_FLAGS})
  add_link_options(${HARROWIND_SANITIZER_FLAGS})
endif()

# Adds each listed folder that has a CMakeLists.txt of its own.
function(harrowind_add_folders)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# harrowind_library(<name> [FOLDERS <folders>...] [DEPS <targets>...] [SOURCES <extra files>...])
# One static library from every .cpp of the current folder (not its subfolders) and of each folder that
# FOLDERS names (relative to the project root, for a library built from several source folders). DEPS
# name every library it uses (scripts/check-layers.py checks them against its includes).
# Headers are included from the project root: #include "core/AvString.h".
function(harrowind_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;DEPS;SOURCES" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(folder IN LISTS ARG_FOLDERS)
    list(APPEND globs ${PROJECT_SOURCE_DIR}/${folder})
  endforeach()
  set(srcs)
  set(hdrs)
  foreach(dir IN LISTS globs)
    file(GLOB dir_srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    file(GLOB dir_hdrs CONFIGURE_DEPENDS ${dir}/*.h)
    list(APPEND srcs ${dir_srcs})
    list(APPEND hdrs ${dir_hdrs})
  endforeach()
  if(srcs OR ARG_SOURCES)
    add_library(${name} STATIC ${srcs} ${hdrs} ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    target_compile_options(${name} PRIVATE ${HARROWIND_WARNINGS})
    # Every object of the library, linked with only what DEPS declares: a use of a library it does not
    # declare fails this link, not only in a program that happens to link both.
    add_executable(${name}_link_check ${PROJECT_SOURCE_DIR}/cmake/LinkCheck.cpp)
    target_link_libraries(${name}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
  else()
    # Header-only folder.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Compiles the headers every test parses first once per test executable rather than once per file:
# GoogleTest, GoogleMock and the standard headers most tests include (the sanitizer and warning flags
# stay as they are). The compiler cache takes precompiled headers only with its sloppiness for them, so
# the tests' compiles hand it that. -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them.
function(harrowind_test_precompiled_headers name)
  target_precompile_headers(${name} PRIVATE
      <gtest/gtest.h> <gmock/gmock.h>
      <algorithm> <atomic> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <fstream> <functional> <map>
      <memory> <set> <sstream> <string> <thread> <vector>)
  if(CCACHE_PROGRAM)
    set_property(TARGET ${name} PROPERTY CXX_COMPILER_LAUNCHER
        /usr/bin/env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${CCACHE_PROGRAM})
  endif()
endfunction()

# Test files are mostly assertion macros and fixtures. Optimising them under the sanitizers doubles their
# compile time and speeds up nothing that matters, so a Debug build compiles the tests' own files without
# optimisation (the libraries under test keep the build's level and every sanitizer flag). A unity build
# compiles each executable's test files in batches, so the templates they share are instantiated once per
# batch rather than once per file; -DHARROWIND_UNITY_TESTS=OFF compiles them one by one.
option(HARROWIND_UNITY_TESTS "Compile each test executable's files in batches" ON)
function(harrowind_test_compile_cost name)
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
  if(HARROWIND_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # A fixture in a file's anonymous namespace is fine on its own; only the batching makes GCC see it
    # from an included file and warn.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# harrowind_test(<name> [DEPS <targets>...] [SOURCES <extra files>...] [ENVIRONMENT <VAR=value>...])
# One GoogleTest executable from every .cpp of the current test folder, registered with CTest.
# Every test runs with a private per-user data folder and without a real display or sound device.
function(harrowind_test name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES;ENVIRONMENT" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${HARROWIND_WARNINGS})
  harrowind_test_precompiled_headers(${name})
  harrowind_test_compile_cost(${name})
  target_compile_definitions(${name} PRIVATE
      HARROWIND_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
      HARROWIND_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(work ${CMAKE_BINARY_DIR}/test-home/${name})
  file(MAKE_DIRECTORY ${work})
  # The environment goes through /usr/bin/env as the tests' launcher: gtest_discover_tests would split
  # an ENVIRONMENT property's list at its semicolons and keep only the first entry.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR
      /usr/bin/env XDG_DATA_HOME=${work}/xdg HOME=${work} SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
      ${ARG_ENVIRONMENT})
  gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${work})
endfunction()
