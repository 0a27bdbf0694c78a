# The result actions' test pieces: the stand-in tapi32.dll and the plain
# parts of their tests in the native build. Included from tests/CMakeLists.txt.
#
# In the win32 build vcl/CMakeLists.txt makes Printers_test, FileUtil_test and
# Tapi_test from vcl/*_test.cpp. The tests that need a special environment
# (the stand-in DLL loaded in place of the system's, the private print
# server) set it up themselves and run their cases in a child process of
# their own.
get_filename_component(kv_actions_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(kv_actions_vcl ${kv_actions_root}/vcl)

if(KV_WIN32)
  # The stand-in tapi32.dll, built beside the test that loads it.
  add_library(kv_tapi32_standin SHARED ${CMAKE_CURRENT_LIST_DIR}/tapi32/tapi32.cpp
              ${CMAKE_CURRENT_LIST_DIR}/tapi32/tapi32.def)
  set_target_properties(kv_tapi32_standin PROPERTIES PREFIX "" OUTPUT_NAME tapi32)
  kv_warnings(kv_tapi32_standin)
  if(TARGET Tapi_test)
    set_target_properties(kv_tapi32_standin PROPERTIES
                          RUNTIME_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:Tapi_test>)
    add_dependencies(Tapi_test kv_tapi32_standin)
  endif()

  # The result pane's commands through the main window.
  if(TARGET kv_app AND EXISTS ${kv_actions_root}/app/Unit1Actions_test.cpp AND NOT TARGET Unit1Actions_test)
    file(GLOB kv_actions_rc CONFIGURE_DEPENDS ${kv_actions_root}/resources/*.rc)
    set(kv_actions_main_rc ${kv_actions_root}/resources/kvarnis.rc)
    file(GLOB kv_actions_art CONFIGURE_DEPENDS ${kv_actions_root}/resources/art/*)
    set_source_files_properties(${kv_actions_main_rc} PROPERTIES OBJECT_DEPENDS
      "${kv_actions_root}/resources/Unit1.dfm;${kv_actions_root}/resources/kvarnis.manifest;${kv_actions_art}")
    set_property(SOURCE ${kv_actions_main_rc} APPEND PROPERTY COMPILE_DEFINITIONS
      KV_VERSION_MAJOR=${PROJECT_VERSION_MAJOR} KV_VERSION_MINOR=${PROJECT_VERSION_MINOR}
      KV_VERSION_PATCH=${PROJECT_VERSION_PATCH})
    # Started in its fixture folder: the reference texts are read from the
    # folder a program starts in.
    kv_test(Unit1Actions_test SOURCES ${kv_actions_root}/app/Unit1Actions_test.cpp ${kv_actions_rc}
            LIBS kv_app GUI WORKDIR ${kv_actions_vcl}/testdata/actions/form)
    add_dependencies(Unit1Actions_test kv_tapi32_standin)
    add_custom_command(TARGET Unit1Actions_test POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:kv_tapi32_standin>
              $<TARGET_FILE_DIR:Unit1Actions_test>)
  endif()
else()
  # The plain logic: page layout, copies, line breaks, the number text.
  add_library(kv_actions_plain STATIC ${kv_actions_vcl}/Printers.cpp ${kv_actions_vcl}/FileUtil.cpp
              ${kv_actions_vcl}/Tapi.cpp)
  target_include_directories(kv_actions_plain PUBLIC ${kv_actions_root})
  target_compile_features(kv_actions_plain PUBLIC cxx_std_20)
  target_link_libraries(kv_actions_plain PUBLIC kv_memomodel)
  kv_warnings(kv_actions_plain)
  foreach(t Printers FileUtil Tapi)
    if(EXISTS ${kv_actions_vcl}/${t}_test.cpp AND NOT TARGET ${t}_test)
      kv_test(${t}_test SOURCES ${kv_actions_vcl}/${t}_test.cpp LIBS kv_actions_plain
              WORKDIR ${kv_actions_vcl})
    endif()
  endforeach()
endif()
