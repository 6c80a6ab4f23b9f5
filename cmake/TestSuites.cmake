# Read by CTest for each GoogleTest executable (see harrowind_add_test_suites): lists the executable's
# suites, again only when it or its registration was made after the last list, and registers one test
# per suite that runs the suite's tests in one process; each test of an isolated suite is a test of its
# own. The caller sets _harrowind_exe, _harrowind_launcher (a list run before the executable),
# _harrowind_work (the tests' working folder), _harrowind_list (the file the registrations are kept in),
# _harrowind_isolated (the isolated suites) and _harrowind_include (the caller's own file).

# CTest reads this file without a project's policies (if(IN_LIST) needs them).
cmake_policy(VERSION 3.16)

if(NOT EXISTS "${_harrowind_exe}")
  # CTest reports a test whose program is missing as "Not Run": the executable was not built.
  add_test("${_harrowind_exe}_NOT_BUILT" "${_harrowind_exe}")
  return()
endif()

# add_test and set_tests_properties lines for one test running the tests the filter selects.
function(_harrowind_register test filter)
  set(text "add_test([==[${test}]==]")
  foreach(arg IN LISTS _harrowind_launcher)
    string(APPEND text " [==[${arg}]==]")
  endforeach()
  string(APPEND text " [==[${_harrowind_exe}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${test}]==] PROPERTIES"
      " WORKING_DIRECTORY [==[${_harrowind_work}]==] LABELS [==[${_harrowind_name}]==])\n")
  set(_harrowind_text "${_harrowind_text}${text}" PARENT_SCOPE)
endfunction()

if(NOT EXISTS "${_harrowind_list}" OR "${_harrowind_exe}" IS_NEWER_THAN "${_harrowind_list}"
   OR "${_harrowind_include}" IS_NEWER_THAN "${_harrowind_list}")
  execute_process(COMMAND ${_harrowind_launcher} "${_harrowind_exe}" --gtest_list_tests
      WORKING_DIRECTORY "${_harrowind_work}"
      OUTPUT_VARIABLE _harrowind_out
      ERROR_VARIABLE _harrowind_err
      RESULT_VARIABLE _harrowind_result
      TIMEOUT 120)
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
  endif()
  file(WRITE "${_harrowind_list}.tmp" "${_harrowind_text}")
  file(RENAME "${_harrowind_list}.tmp" "${_harrowind_list}")
endif()

include("${_harrowind_list}")
