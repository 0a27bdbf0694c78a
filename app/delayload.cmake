# Start-up: the common controls (the tool tips), the common dialogs and the
# print spooler are loaded when first used, not before the window shows
# (under Wine they take about 100 ms to load with what they bring in). The
# link of the target finds, for -lcomctl32, -lcomdlg32 and -lwinspool, import libraries of
# the delayed kind made from app/delayload/*.def, which list the functions
# the program calls (a new one is added there).
#   kv_delay_load(<target>)
function(kv_delay_load target)
  set(dir ${CMAKE_BINARY_DIR}/delayload)
  set(libs)
  foreach(dll comctl32 comdlg32 winspool)
    set(lib ${dir}/lib${dll}.a)
    add_custom_command(OUTPUT ${lib}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND i686-w64-mingw32-dlltool -k --input-def ${PROJECT_SOURCE_DIR}/app/delayload/${dll}.def
              --output-delaylib ${lib}
      DEPENDS ${PROJECT_SOURCE_DIR}/app/delayload/${dll}.def
      COMMENT "Delayed import library for ${dll}")
    list(APPEND libs ${lib})
  endforeach()
  add_custom_target(${target}_delayload DEPENDS ${libs})
  add_dependencies(${target} ${target}_delayload)
  target_link_directories(${target} BEFORE PRIVATE ${dir})
  target_link_libraries(${target} PRIVATE delayimp)
endfunction()
