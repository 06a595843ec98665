# morvane_add_test(<name> SOURCES <files...> LIBS <targets...> [QT_OFFSCREEN])
# One test executable per group of related cases, registered with CTest under its own name.
# QT_OFFSCREEN runs it on Qt's offscreen platform, so Qt tests need no display.
function(morvane_add_test name)
  cmake_parse_arguments(ARG "QT_OFFSCREEN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE MORVANE_FIXTURES_DIR="${MORVANE_FIXTURES_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set(env "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
          "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
          "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  if(ARG_QT_OFFSCREEN)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()
