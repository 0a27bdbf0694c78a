# kv_slot(TEST): the test runs on a test slot of its own, an X display and a
# Wine session that no other test uses while it runs (tools/test-slots,
# handed out by ctest as the resource "slot"; tools/slot-run and
# tools/wine-run read the one given). Every Wine test takes one, so that
# Wine tests run side by side. ctest without the slots' resource list (the
# win32 preset, a test run by hand) runs the test in the environment as it is.
function(kv_slot test)
  set_tests_properties(${test} PROPERTIES RESOURCE_GROUPS slot:1)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "KV_SLOTS=${PROJECT_BINARY_DIR}/slots")
endfunction()

# A test program's limit under ctest, and tools/wine-run's below it: a
# program still running at wine-run's limit has its stacks, windows and
# Wine session written out (bounded, tools/wine-dump) to the test's output
# and to hang-TEST.txt beside ctest's log, then is stopped, all before ctest
# would kill the test and lose what it printed.
set(KV_TEST_TIMEOUT 600)
set(KV_WINE_LIMITS "KV_WINE_TIMEOUT=480" "KV_DUMP_TIMEOUT=60")
set(KV_HANG_LOGS ${PROJECT_BINARY_DIR}/Testing/Temporary)

# kv_wine_test(NAME COMMAND cmd args... [TIMEOUT s]): a test script that
# runs Windows programs under Wine itself (kvarnis.exe, an installer), on a
# slot of its own (kv_slot).
function(kv_wine_test name)
  cmake_parse_arguments(W "" "TIMEOUT" "COMMAND" ${ARGN})
  if(NOT W_TIMEOUT)
    set(W_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tools/slot-run ${W_COMMAND})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${W_TIMEOUT}
    ENVIRONMENT "KV_SOURCE_DIR=${PROJECT_SOURCE_DIR};KV_BINARY_DIR=${PROJECT_BINARY_DIR};WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix;WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=;KV_HANG_LOG=${KV_HANG_LOGS}/hang-${name}.txt")
  kv_slot(${name})
endfunction()

if(KV_WIN32)
  # DWARF 4: this Wine's debugger reads no DWARF 5 (the compiler's default)
  # and would name no function in a crash's backtrace.
  add_compile_options(-gdwarf-4)
endif()

# kv_split_debug(TARGET): the program's debugging information in a file of
# its own beside it (the program's name + .debug), which debuggers (winedbg,
# gdb) find through the GNU debug link the program keeps. Wine reads every
# section of an image when it starts it: the program alone is some 20 MB
# smaller.
function(kv_split_debug target)
  if(KV_WIN32 AND CMAKE_OBJCOPY)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
      COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug
              $<TARGET_FILE:${target}>
      VERBATIM)
  endif()
endfunction()

# kv_test(NAME SOURCES a.cpp ... LIBS lib ... [WORKDIR dir] [GUI])
# One test executable, run by ctest (under Wine in the win32 build, on a
# slot of its own: kv_slot). GUI tests make windows.
function(kv_test name)
  cmake_parse_arguments(T "GUI" "WORKDIR" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  kv_split_debug(${name})
  if(NOT T_WORKDIR)
    set(T_WORKDIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${T_WORKDIR})
  set(env "KV_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "KV_BINARY_DIR=${PROJECT_BINARY_DIR}")
  if(KV_WIN32)
    list(APPEND env "WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix" "WINEDEBUG=-all"
         "WINEDLLOVERRIDES=mscoree,mshtml=" ${KV_WINE_LIMITS} "KV_HANG_LOG=${KV_HANG_LOGS}/hang-${name}.txt")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${KV_TEST_TIMEOUT})
  if(KV_WIN32)
    # Under Wine a program that crashes (a stack overflow, say) may still end
    # with exit code 0, so a test passes only when the test program says so
    # at its end, and fails on any failed case.
    set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ test"
                                            FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
    kv_slot(${name})
  endif()
  if(T_GUI)
    set_tests_properties(${name} PROPERTIES LABELS gui)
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
