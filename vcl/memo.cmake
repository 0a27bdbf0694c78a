# The result pane. Included by vcl/CMakeLists.txt in both builds.
# kv_memomodel is the plain text model (buffer, display-line index, wrapping,
# selection), built natively too; the window class TMemo (Memo.cpp) is part of
# kv_vcl and exists in the win32 build only.
if(NOT TARGET kv_memomodel)
  add_library(kv_memomodel STATIC ${CMAKE_CURRENT_LIST_DIR}/MemoModel.cpp)
  target_include_directories(kv_memomodel PUBLIC ${PROJECT_SOURCE_DIR})
  kv_warnings(kv_memomodel)
  if(KV_WIN32)
    # Its byte scans take 16 bytes at a time, as the search's do.
    target_compile_options(kv_memomodel PRIVATE -msse2 -mstackrealign)
  endif()

  kv_test(MemoModel_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/MemoModel_test.cpp LIBS kv_memomodel)

  # The model under libFuzzer (native build): a short fixed-seed run in the
  # tests.
  if(COMMAND kv_fuzz)
    kv_fuzz(kv_memo_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/MemoModel_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/MemoModel.cpp
            SEED ${CMAKE_CURRENT_LIST_DIR}/testdata/memo-fuzz-seed.bin)
    if(TARGET kv_memo_fuzz)
      target_include_directories(kv_memo_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
    endif()
  endif()

  if(KV_WIN32 AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/Memo_test.cpp)
    kv_test(Memo_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/Memo_test.cpp
            LIBS kv_vcl kv_memomodel GUI)
  endif()
endif()
