# Build helpers shared by every folder of the project.

set(HARROWIND_WARNINGS -Wall -Wextra)

if(HARROWIND_SANITIZE)
  # "undefined" leaves out float-cast-overflow: a float converted to an integer that cannot hold it (a
  # position from outside input drawn as pixels) is checked too.
  set(HARROWIND_SANITIZER_FLAGS -fsanitize=address,undefined,float-cast-overflow
      -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
  add_compile_options(${HARROWIND_SANITIZER_FLAGS})
  add_link_options(${HARROWIND_SANITIZER_FLAGS})
  # The sanitizers' metadata makes about two million relative relocations in a large test executable;
  # as a position-independent program it spends most of its start-up applying them, once per test
  # process. The sanitizer build links its programs at a fixed address instead.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()

# LLVM's linker links the large debug builds about three times faster than the default one.
find_program(HARROWIND_LLD ld.lld)
option(HARROWIND_USE_LLD "Link with ld.lld when it is installed" ON)
if(HARROWIND_USE_LLD AND HARROWIND_LLD)
  add_link_options(-fuse-ld=lld)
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

# A unity build compiles a library's files in batches, so that the headers and templates they share are
# parsed and instantiated once per batch rather than once per file. Names private to a file (static or in
# an anonymous namespace) must therefore differ between the files of one library.
# -DHARROWIND_UNITY_LIBRARIES=OFF compiles them one by one.
option(HARROWIND_UNITY_LIBRARIES "Compile each library's files in batches" ON)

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
    if(HARROWIND_UNITY_LIBRARIES)
      set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    endif()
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

# The project's static libraries a library is made of and uses, itself first, each once: what its targets'
# link interfaces reach of the project's own libraries (imported ones, such as the system's, left out).
function(harrowind_archives_of name out)
  set(found)
  set(seen)
  set(todo ${name})
  while(todo)
    list(POP_FRONT todo library)
    if(NOT TARGET ${library} OR library IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${library})
    get_target_property(imported ${library} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(type ${library} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND found ${library})
      get_target_property(deps ${library} LINK_LIBRARIES)
    else()
      get_target_property(deps ${library} INTERFACE_LINK_LIBRARIES)
    endif()
    if(deps)
      list(APPEND todo ${deps})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Compiles the headers every test parses first once for all test executables: GoogleTest, GoogleMock and
# the standard headers most tests include. One object library owns the precompiled header, built with
# the test files' own flags, and every test executable reuses it (the sanitizer and warning flags stay as
# they are). The compiler cache takes precompiled headers only with its sloppiness for them, so the
# tests' compiles hand it that. -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them.
function(harrowind_test_compile_launcher name)
  if(CCACHE_PROGRAM)
    set_property(TARGET ${name} PROPERTY CXX_COMPILER_LAUNCHER
        /usr/bin/env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${CCACHE_PROGRAM})
  endif()
endfunction()

function(harrowind_test_precompiled_headers name)
  if(NOT TARGET harrowind_test_pch)
    add_library(harrowind_test_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/TestPch.cpp)
    target_link_libraries(harrowind_test_pch PRIVATE GTest::gtest GTest::gmock Threads::Threads)
    harrowind_test_flags(harrowind_test_pch)
    target_precompile_headers(harrowind_test_pch PRIVATE
        <gtest/gtest.h> <gmock/gmock.h>
        <algorithm> <atomic> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <fstream> <functional> <map>
        <memory> <set> <sstream> <string> <thread> <vector>)
    harrowind_test_compile_launcher(harrowind_test_pch)
  endif()
  target_precompile_headers(${name} REUSE_FROM harrowind_test_pch)
  harrowind_test_compile_launcher(${name})
endfunction()

# A unity build compiles each test executable's files in batches, so the templates they share are
# instantiated once per batch rather than once per file; -DHARROWIND_UNITY_TESTS=OFF compiles them one
# by one.
option(HARROWIND_UNITY_TESTS "Compile each test executable's files in batches" ON)
function(harrowind_test_compile_cost name)
  if(HARROWIND_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# The flags of every test file, and of the precompiled header they share, which must match them. Test
# files are mostly assertion macros and fixtures: optimising them under the sanitizers doubles their
# compile time and speeds up nothing that matters, so a Debug build compiles them without optimisation
# (the libraries under test keep the build's level and every sanitizer flag).
function(harrowind_test_flags name)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${HARROWIND_WARNINGS} $<$<CONFIG:Debug>:-O0>)
  if(HARROWIND_UNITY_TESTS)
    # A fixture in a file's anonymous namespace is fine on its own; only the batching makes GCC see it
    # from an included file and warn.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  target_compile_definitions(${name} PRIVATE
      HARROWIND_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
      HARROWIND_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# harrowind_test(<name> [DEPS <targets>...] [SOURCES <extra files>...] [ENVIRONMENT <VAR=value>...]
#                [ISOLATED <suites>...])
# One GoogleTest executable from every .cpp of the current test folder, registered with CTest as one
# test per suite, and once more as a whole in a shuffled order. The suites ISOLATED names run each of
# their tests in a process of its own, and stay out of the whole run: their tests rely on state a process
# has only once (an early log buffer, a clock that only moves forward).
function(harrowind_test name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES;ENVIRONMENT;ISOLATED" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  harrowind_test_flags(${name})
  harrowind_test_precompiled_headers(${name})
  harrowind_test_compile_cost(${name})
  set(work ${CMAKE_BINARY_DIR}/test-home/${name})
  file(MAKE_DIRECTORY ${work})
  # Every test process runs with that folder as its per-user data folder, without a real display or
  # sound device, under the guard that ends it when it hangs (tests/stall_guard.sh: no processor time
  # spent for minutes, or an hour of it spent) rather than at a time limit.
  set(HARROWIND_ISOLATED_SUITES ${ARG_ISOLATED})
  harrowind_add_test_suites(${name} ${work}
      /usr/bin/env XDG_DATA_HOME=${work}/xdg HOME=${work} SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
      ${ARG_ENVIRONMENT} ${PROJECT_SOURCE_DIR}/tests/stall_guard.sh)
endfunction()

# harrowind_add_test_suites(<target> <working folder> <launcher>...)
# Registers one CTest test per GoogleTest suite of the executable, named after the suite and running
# all of its tests in one process (each test of the suites in HARROWIND_ISOLATED_SUITES runs alone), and
# "<target>_whole_shuffled", which runs the tests of all other suites in one process in a shuffled order.
# The suites are listed when CTest starts, from the executable as it
# was built (cmake/TestSuites.cmake). A process per suite rather than per test keeps the start-up of
# large sanitizer-built executables from dominating the test run.
function(harrowind_add_test_suites name work)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(_harrowind_exe \"$<TARGET_FILE:${name}>\")
set(_harrowind_launcher \"${ARGN}\")
set(_harrowind_work \"${work}\")
set(_harrowind_list \"${list_file}\")
set(_harrowind_isolated \"${HARROWIND_ISOLATED_SUITES}\")
set(_harrowind_include \"${include_file}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
