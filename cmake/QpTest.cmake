# The C++ unit tests: one GoogleTest executable per subsystem, each of its test
# cases its own CTest entry (gtest_discover_tests).
#
#   qp_test(<name>
#     TESTS <globs…>            test sources, relative to this directory, e.g.
#                               "*_test.cpp" (GLOB_RECURSE: subfolders too)
#     [EXCLUDE <regexes…>]      leave out matching paths (relative), e.g. "^gtk/"
#     [SOURCES <files…>]        further sources, listed one by one
#     LIBS <targets…>
#     [LABELS <labels…>]
#     [DEPENDS <targets…>])     targets the tests run (built first)
#
# A new foo_test.cpp beside foo.cpp joins its subsystem's executable on the
# next build without editing any CMakeLists.txt (the globs are re-checked at
# build time). A test source belongs to one executable: configuring stops
# when two qp_test calls take the same file.
#
# Test sources are about half of what the build compiles, so they compile
# cheaply: no optimisation and line tables only, enough for a debugger's
# backtrace at a fraction of the compile and link time. The code under test
# keeps the program's own flags. Like all sources they compile in unity
# batches (see QP_UNITY_BUILD in the top CMakeLists.txt), which halves what
# the build costs: file-local helpers of test files therefore need names of
# their own within a subsystem (the compiler says so when two meet).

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
# test peers and fakes. They are optimised, at -Og like the engine: some move
# tens of megabytes through a socket, which unoptimised code makes a matter of
# minutes on a busy machine.
function(qp_test_support name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${T_SOURCES})
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-Og>)
  target_link_libraries(${name} PUBLIC ${T_LIBS} PRIVATE GTest::gtest qp_warnings)
  target_compile_definitions(${name} PRIVATE QP_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
endfunction()

function(qp_test name)
  cmake_parse_arguments(T "" "" "TESTS;EXCLUDE;SOURCES;LIBS;LABELS;DEPENDS" ${ARGN})
  set(sources ${T_SOURCES})
  if(T_TESTS)
    list(TRANSFORM T_TESTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${T_TESTS})
    foreach(regex IN LISTS T_EXCLUDE)
      list(FILTER found EXCLUDE REGEX "${regex}")
    endforeach()
    list(SORT found)
    list(APPEND sources ${found})
  endif()
  if(NOT sources)
    message(FATAL_ERROR "qp_test(${name}): no test source matched")
  endif()
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE)
    get_property(owner GLOBAL PROPERTY "QP_TEST_OWNER_${path}")
    if(owner)
      message(FATAL_ERROR "${path} is in both ${owner} and ${name}; a test source belongs to one "
        "executable (drop it from one of the two qp_test calls, or narrow a glob with EXCLUDE)")
    endif()
    set_property(GLOBAL PROPERTY "QP_TEST_OWNER_${path}" ${name})
  endforeach()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  qp_test_apply_flags(${name})
  # A program the tests run is needed when they run, not when they compile:
  # its file is a link input, so the test sources compile beside the
  # program's own (a target dependency would hold them back until it is
  # linked) and the test is linked again when the program changes.
  foreach(dependency IN LISTS T_DEPENDS)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:${dependency}>)
  endforeach()
  # One variable only: a second one would split the property list apart.
  set(props ENVIRONMENT "QP_BUILD_DIR=${CMAKE_BINARY_DIR}")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
