# What a screen reader learns of the main window: the names of its controls
# (in kv_app) and their test through the platform's accessibility library.
# Included from app/CMakeLists.txt once kv_app exists.
target_sources(kv_app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Unit1Access.cpp)

if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/Unit1Access_test.cpp)
  # Started in a folder of its own holding the directory it searches.
  set(kv_access_run ${CMAKE_CURRENT_BINARY_DIR}/Unit1Access_test.run)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/testdata/tel.txt ${kv_access_run}/tel.txt COPYONLY)
  kv_test(Unit1Access_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/Unit1Access_test.cpp ${kv_rc}
          LIBS kv_app oleacc ole32 oleaut32 GUI WORKDIR ${kv_access_run})
endif()

# The shipped exe read from another process, as a screen reader reads it.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/Unit1Access_exe_test.cpp)
  set(kv_access_exe_run ${CMAKE_CURRENT_BINARY_DIR}/Unit1Access_exe_test.run)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/testdata/tel.txt ${kv_access_exe_run}/tel.txt COPYONLY)
  kv_test(Unit1Access_exe_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/Unit1Access_exe_test.cpp
          LIBS kv_vcl oleacc ole32 oleaut32 GUI WORKDIR ${kv_access_exe_run})
  add_dependencies(Unit1Access_exe_test kvarnis)
  set_property(TEST Unit1Access_exe_test APPEND PROPERTY ENVIRONMENT "KV_EXE=$<TARGET_FILE:kvarnis>")
endif()
