# kv_test(NAME SOURCES a.cpp ... LIBS lib ... [WORKDIR dir] [GUI])
# One test executable, run by ctest (under Wine in the win32 build, with the
# build tree's private prefix). GUI tests need an X display.
function(kv_test name)
  cmake_parse_arguments(T "GUI" "WORKDIR" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  if(NOT T_WORKDIR)
    set(T_WORKDIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${T_WORKDIR})
  set(env "KV_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "KV_BINARY_DIR=${PROJECT_BINARY_DIR}")
  if(KV_WIN32)
    list(APPEND env "WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix" "WINEDEBUG=-all"
         "WINEDLLOVERRIDES=mscoree,mshtml=")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
  if(KV_WIN32)
    # Under Wine a program that crashes (a stack overflow, say) may still end
    # with exit code 0, so a test passes only when the test program says so
    # at its end, and fails on any failed case.
    set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ test"
                                            FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
  endif()
  if(T_GUI)
    # Windows on one display share its focus and its pointer: one at a time.
    set_tests_properties(${name} PROPERTIES LABELS gui RESOURCE_LOCK x11_display)
  endif()
endfunction()

# Warnings for the project's own code.
function(kv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# The native build runs the core and its tests under AddressSanitizer and
# UBSan; benchmarks configure with KV_SANITIZE=OFF.
if(NOT KV_WIN32)
  option(KV_SANITIZE "Build the directory and search core with ASan and UBSan" ON)
  set(KV_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
endif()
