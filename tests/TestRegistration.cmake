# Registers the GoogleTest tests of the test programs with CTest: one CTest test per
# GoogleTest test, named "<prefix><Suite>.<Test>" (a value parameter replaces the number
# after the test's "/", as CMake's GoogleTest module does), with labels, a time limit and
# a display taken from the source file the test stands in. A test is thus labelled by its
# file, whatever its fixture is called.
#
#   termowid_test_sources(<program> [PREFIX <p>] [LABELS <l>...] [TIMEOUT <s>] [PROCESSORS <n>]
#                         SOURCES <file>...)
# PROCESSORS: the cores a test of the file keeps busy (CTest runs fewer beside it).
#   termowid_register_tests(<program> [DISPLAY])
#
# The list is taken after each build of a program (its --gtest_list_tests, in JSON with
# the file of each test), so ctest sees what was built.

set(TERMOWID_LIST_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ListTests.cmake)

function(termowid_test_sources program)
  cmake_parse_arguments(arg "" "PREFIX;TIMEOUT;PROCESSORS" "LABELS;SOURCES" ${ARGN})
  foreach(source ${arg_SOURCES})
    get_filename_component(path ${source} ABSOLUTE)
    target_sources(${program} PRIVATE ${path})
    string(REPLACE ";" "," labels "${arg_LABELS}")
    set_property(TARGET ${program} APPEND PROPERTY TERMOWID_TEST_FILES
      "${path}|${arg_PREFIX}|${labels}|${arg_TIMEOUT}|${arg_PROCESSORS}")
  endforeach()
endfunction()

function(termowid_register_tests program)
  cmake_parse_arguments(arg "DISPLAY" "" "" ${ARGN})
  set(table ${CMAKE_CURRENT_BINARY_DIR}/${program}_files.txt)
  set(tests ${CMAKE_CURRENT_BINARY_DIR}/${program}_tests.cmake)
  file(GENERATE OUTPUT ${table}
    CONTENT "$<JOIN:$<TARGET_PROPERTY:${program},TERMOWID_TEST_FILES>,\n>\n")
  # A changed list script or file table lists the tests again.
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${TERMOWID_LIST_SCRIPT} ${table})
  add_custom_command(TARGET ${program} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
      ${CMAKE_COMMAND} -D EXECUTABLE=$<TARGET_FILE:${program}> -D FILES=${table} -D OUTPUT=${tests}
        -D DISPLAY=${arg_DISPLAY} -D WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR} -P ${TERMOWID_LIST_SCRIPT}
    BYPRODUCTS ${tests}
    VERBATIM)
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${program}_include.cmake)
  file(WRITE ${include}
    "if(EXISTS \"${tests}\")\n  include(\"${tests}\")\nelse()\n  add_test(${program}_NOT_BUILT ${program}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()
