# Read by CTest for each GoogleTest executable (see harrowind_add_test_suites): lists the executable's
# suites, again only when it, its registration or this file was made after the last list, and registers
# one test per suite that runs the suite's tests in one process (each test of an isolated suite is a test
# of its own) and one, "<executable>_whole_shuffled", that runs all but the isolated ones together. The
# caller sets _harrowind_exe, _harrowind_launcher (a list run before the executable), _harrowind_work
# (the tests' working folder), _harrowind_list (the file the registrations are kept in),
# _harrowind_isolated (the isolated suites) and _harrowind_include (the caller's own file).

# CTest reads this file without a project's policies (if(IN_LIST) needs them).
cmake_policy(VERSION 3.16)

if(NOT EXISTS "${_harrowind_exe}")
  # CTest reports a test whose program is missing as "Not Run": the executable was not built.
  add_test("${_harrowind_exe}_NOT_BUILT" "${_harrowind_exe}")
  return()
endif()

# add_test and set_tests_properties lines for one test running the tests the filter selects, with the
# launcher and in the working folder given; further arguments are more properties.
function(_harrowind_add test launcher work arguments)
  set(text "add_test([==[${test}]==]")
  foreach(arg IN LISTS launcher)
    string(APPEND text " [==[${arg}]==]")
  endforeach()
  string(APPEND text " [==[${_harrowind_exe}]==]")
  foreach(arg IN LISTS arguments)
    string(APPEND text " [==[${arg}]==]")
  endforeach()
  list(JOIN ARGN " " properties)
  string(APPEND text ")\n" "set_tests_properties([==[${test}]==] PROPERTIES"
      " WORKING_DIRECTORY [==[${work}]==] LABELS [==[${_harrowind_name}]==] ${properties})\n")
  set(_harrowind_text "${_harrowind_text}${text}" PARENT_SCOPE)
endfunction()

function(_harrowind_register test filter)
  _harrowind_add("${test}" "${_harrowind_launcher}" "${_harrowind_work}" "--gtest_filter=${filter}")
  set(_harrowind_text "${_harrowind_text}" PARENT_SCOPE)
endfunction()

# One more test runs every test of the executable in one process, in a shuffled order, all but those of
# the isolated suites: a test that passes only when its suite runs alone (it leans on what another left
# behind, or leaves behind what breaks another) fails it. tests/shuffled.sh prints the seed of the order,
# which HARROWIND_SHUFFLE_SEED replays, and then only what failed. It runs in a working and per-user data
# folder of its own, beside the suites' tests that may run at the same time, and takes as long as all of
# them together: CTest starts it early.
function(_harrowind_register_whole)
  set(filter "*")
  if(_harrowind_isolated)
    list(TRANSFORM _harrowind_isolated APPEND ".*" OUTPUT_VARIABLE excluded)
    list(JOIN excluded ":" excluded)
    set(filter "-${excluded}")
  endif()
  set(work "${_harrowind_work}-whole")
  string(REPLACE "${_harrowind_work}" "${work}" launcher "${_harrowind_launcher}")
  get_filename_component(shuffled "${CMAKE_CURRENT_LIST_DIR}/../tests/shuffled.sh" ABSOLUTE)
  list(APPEND launcher "${shuffled}")
  _harrowind_add("${_harrowind_name}_whole_shuffled" "${launcher}" "${work}" "--gtest_filter=${filter}" COST 500)
  set(_harrowind_text "${_harrowind_text}" PARENT_SCOPE)
endfunction()

if(NOT EXISTS "${_harrowind_list}" OR "${_harrowind_exe}" IS_NEWER_THAN "${_harrowind_list}"
   OR "${_harrowind_include}" IS_NEWER_THAN "${_harrowind_list}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${_harrowind_list}")
  execute_process(COMMAND ${_harrowind_launcher} "${_harrowind_exe}" --gtest_list_tests
      WORKING_DIRECTORY "${_harrowind_work}"
      OUTPUT_VARIABLE _harrowind_out
      ERROR_VARIABLE _harrowind_err
      RESULT_VARIABLE _harrowind_result)
  get_filename_component(_harrowind_name "${_harrowind_exe}" NAME)
  set(_harrowind_text "")
  if(NOT _harrowind_result EQUAL 0)
    # A test that fails the same way, so that the run shows the executable's own output.
    set(_harrowind_text
        "add_test([==[${_harrowind_name}_LIST_FAILED]==] [==[${_harrowind_exe}]==] --gtest_list_tests)\n")
  else()
    # Suite lines start in the first column and end with a dot (a typed suite adds a comment); test
    # lines are indented (a parameterised test adds its parameter as a comment). Protect the output's
    # own semicolons before splitting it into lines.
    string(REPLACE ";" "," _harrowind_out "${_harrowind_out}")
    string(REPLACE "\n" ";" _harrowind_lines "${_harrowind_out}")
    set(_harrowind_suite "")
    set(_harrowind_alone FALSE)
    foreach(_harrowind_line IN LISTS _harrowind_lines)
      if(_harrowind_line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
        set(_harrowind_suite "${CMAKE_MATCH_1}")
        if("${_harrowind_suite}" IN_LIST _harrowind_isolated)
          set(_harrowind_alone TRUE)
        else()
          set(_harrowind_alone FALSE)
          _harrowind_register("${_harrowind_suite}" "${_harrowind_suite}.*")
        endif()
      elseif(_harrowind_alone AND _harrowind_line MATCHES "^  ([A-Za-z0-9_/]+)( .*)?$")
        _harrowind_register("${_harrowind_suite}.${CMAKE_MATCH_1}" "${_harrowind_suite}.${CMAKE_MATCH_1}")
      endif()
    endforeach()
    _harrowind_register_whole()
  endif()
  file(WRITE "${_harrowind_list}.tmp" "${_harrowind_text}")
  file(RENAME "${_harrowind_list}.tmp" "${_harrowind_list}")
endif()

file(MAKE_DIRECTORY "${_harrowind_work}-whole")
include("${_harrowind_list}")
