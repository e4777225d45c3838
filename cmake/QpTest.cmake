# The C++ unit tests: one GoogleTest executable per subsystem, each of its test
# cases its own CTest entry (gtest_discover_tests).
#
#   qp_test(<name>
#     SOURCES <files…>          one line per test source; adding a file is one line
#     LIBS <targets…>
#     [LABELS <labels…>]
#     [DEPENDS <targets…>])     targets the tests run (built first)
#
# Test sources are about half of what the build compiles, so they compile
# cheaply: no optimisation and line tables only, enough for a debugger's
# backtrace at a fraction of the compile and link time. The code under test
# keeps the program's own flags. Like all sources they compile in unity
# batches (see QP_UNITY_BUILD in the top CMakeLists.txt).

set(QP_TEST_COMPILE_OPTIONS -O0 -g1 CACHE STRING "Compile options of test sources")

if(NOT QP_BUILD_TESTS)
  function(qp_test name)
  endfunction()
  function(qp_test_support name)
  endfunction()
  return()
endif()

enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

# What every test translation unit gets.
add_library(qp_test_flags INTERFACE)
target_compile_options(qp_test_flags INTERFACE ${QP_TEST_COMPILE_OPTIONS})
target_compile_definitions(qp_test_flags INTERFACE QP_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_include_directories(qp_test_flags INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
target_link_libraries(qp_test_flags INTERFACE GTest::gtest GTest::gtest_main qp_warnings)

function(qp_test_apply_flags name)
  target_link_libraries(${name} PRIVATE qp_test_flags)
endfunction()

# qp_test_support(<name> SOURCES <files…> LIBS <targets…>): a static library of
# test peers and fakes, compiled like the tests.
function(qp_test_support name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${T_SOURCES})
  target_link_libraries(${name} PUBLIC ${T_LIBS})
  qp_test_apply_flags(${name})
endfunction()

function(qp_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;DEPENDS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  qp_test_apply_flags(${name})
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  # One variable only: a second one would split the property list apart.
  set(props ENVIRONMENT "QP_BUILD_DIR=${CMAKE_BINARY_DIR}")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
