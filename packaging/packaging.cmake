# The installer for Windows (NSIS) and the Debian package for Linux, made
# from the stripped kvarnis.exe and the four files beside it. Both are part
# of the ordinary build; `--target installer` and `--target deb` make one.
if(NOT (KV_WIN32 AND TARGET kvarnis))
  return()
endif()

set(kv_pack_src ${CMAKE_CURRENT_LIST_DIR})
set(kv_pack_dir ${PROJECT_BINARY_DIR}/packaging)
set(kv_pack_data data/tel.txt data/help.txt data/code.txt data/FIDO.txt)
list(TRANSFORM kv_pack_data PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE kv_pack_data_paths)
set(kv_pack_exe ${kv_pack_dir}/stage/kvarnis.exe)
set(kv_pack_icon ${PROJECT_SOURCE_DIR}/resources/art/kvarnis.ico)

add_custom_command(OUTPUT ${kv_pack_exe}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${kv_pack_dir}/stage
  COMMAND ${CMAKE_STRIP} --remove-section=.gnu_debuglink -o ${kv_pack_exe} $<TARGET_FILE:kvarnis>
  COMMAND ${CMAKE_COMMAND} -E copy ${kv_pack_data_paths} ${kv_pack_dir}/stage/
  DEPENDS kvarnis ${kv_pack_data_paths}
  COMMENT "Staging the stripped kvarnis.exe and its files")

# The directory keeper's tool, where the tree has it: kvarnis-tel.exe beside
# kvarnis.exe in the installer and the zip, a program file of both.
set(kv_pack_stage ${kv_pack_exe})
set(kv_nsis_tel)
if(TARGET kvarnis-tel)
  set(kv_pack_tel_exe ${kv_pack_dir}/stage/kvarnis-tel.exe)
  add_custom_command(OUTPUT ${kv_pack_tel_exe}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${kv_pack_dir}/stage
    COMMAND ${CMAKE_STRIP} --remove-section=.gnu_debuglink -o ${kv_pack_tel_exe} $<TARGET_FILE:kvarnis-tel>
    DEPENDS kvarnis-tel
    COMMENT "Staging the stripped kvarnis-tel.exe")
  list(APPEND kv_pack_stage ${kv_pack_tel_exe})
  set(kv_nsis_tel -DKV_TEL=1)
  install(TARGETS kvarnis-tel RUNTIME DESTINATION .)
endif()

find_program(KV_MAKENSIS makensis)
set(kv_setup ${PROJECT_BINARY_DIR}/kvarnis-${PROJECT_VERSION}-setup.exe)
if(KV_MAKENSIS)
  add_custom_command(OUTPUT ${kv_setup}
    COMMAND ${KV_MAKENSIS} -V2 -INPUTCHARSET UTF8 -DVERSION=${PROJECT_VERSION}
            -DSTAGE=${kv_pack_dir}/stage -DICON=${kv_pack_icon} -DOUTFILE=${kv_setup} ${kv_nsis_tel}
            ${kv_pack_src}/kvarnis.nsi
    DEPENDS ${kv_pack_stage} ${kv_pack_src}/kvarnis.nsi ${kv_pack_src}/bundled.sha256 ${kv_pack_icon}
    COMMENT "Making kvarnis-${PROJECT_VERSION}-setup.exe")
  add_custom_target(installer ALL DEPENDS ${kv_setup})
  add_test(NAME installer_test
           COMMAND bash ${kv_pack_src}/test-installer.sh ${kv_setup} $<TARGET_FILE:e2e_wintext>)
  set_tests_properties(installer_test PROPERTIES LABELS e2e TIMEOUT 300
    ENVIRONMENT "KV_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  kv_slot(installer_test)  # its display; its Wine prefix and home are its own
else()
  message(WARNING "makensis not found (package nsis): no installer")
endif()

# Debian's python3 carries the Pillow that tools/setup installs; a python3
# of one's own earlier on PATH may not.
find_program(KV_DEB_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(KV_DPKG_DEB dpkg-deb)
set(kv_deb ${PROJECT_BINARY_DIR}/kvarnis_${PROJECT_VERSION}_all.deb)
if(KV_DPKG_DEB AND KV_DEB_PYTHON)
  set(kv_deb_inputs kvarnis wine-fonts bundled.sha256 kvarnis.desktop kvarnis.1 copyright changelog control.in
      make-deb make-icons.py)
  list(TRANSFORM kv_deb_inputs PREPEND ${kv_pack_src}/)
  add_custom_command(OUTPUT ${kv_deb}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${kv_pack_dir}/icons
    COMMAND ${KV_DEB_PYTHON} -B ${kv_pack_src}/make-icons.py ${kv_pack_icon} ${kv_pack_dir}/icons
    COMMAND ${kv_pack_src}/make-deb ${kv_deb} ${PROJECT_VERSION} ${kv_pack_exe}
            ${PROJECT_SOURCE_DIR} ${kv_pack_dir}/icons
    DEPENDS ${kv_pack_exe} ${kv_deb_inputs} ${kv_pack_icon}
    COMMENT "Making kvarnis_${PROJECT_VERSION}_all.deb")
  set(kv_debs ${kv_deb})
  # The keeper's tool is a native program: a package of its own, for the
  # build machine's architecture, so that kvarnis stays one for all, and the
  # tool needs no Wine. Built without the sanitizers, like the benchmarks,
  # by a native build of the same sources; that build knows itself when it
  # is up to date.
  if(TARGET kvarnis-tel)
    execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE kv_deb_arch
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(kv_tel_build ${kv_pack_dir}/tel-native)
    set(kv_tel_native ${kv_tel_build}/teltool/kvarnis-tel)
    add_custom_target(kv_tel_native
      COMMAND ${CMAKE_COMMAND} --preset native -S ${PROJECT_SOURCE_DIR} -B ${kv_tel_build}
              -DKV_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
      COMMAND ${CMAKE_COMMAND} --build ${kv_tel_build} --target kvarnis-tel
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      BYPRODUCTS ${kv_tel_native}
      COMMENT "Building the native kvarnis-tel without the sanitizers")
    set(kv_deb_tel ${PROJECT_BINARY_DIR}/kvarnis-tel_${PROJECT_VERSION}_${kv_deb_arch}.deb)
    add_custom_command(OUTPUT ${kv_deb_tel}
      COMMAND ${kv_pack_src}/make-deb-tel ${kv_deb_tel} ${PROJECT_VERSION} ${kv_tel_native}
              ${PROJECT_SOURCE_DIR}
      DEPENDS kv_tel_native ${kv_tel_native} ${kv_pack_src}/make-deb-tel ${kv_pack_src}/control-tel.in
              ${kv_pack_src}/copyright ${kv_pack_src}/changelog
              ${PROJECT_SOURCE_DIR}/teltool/kvarnis-tel.1 ${PROJECT_SOURCE_DIR}/teltool/kvarnis-tel.bash-completion
      COMMENT "Making kvarnis-tel_${PROJECT_VERSION}_${kv_deb_arch}.deb")
    list(APPEND kv_debs ${kv_deb_tel})
  endif()
  add_custom_target(deb ALL DEPENDS ${kv_debs})
  add_test(NAME deb_test COMMAND bash ${kv_pack_src}/test-deb.sh ${kv_debs})
  set_tests_properties(deb_test PROPERTIES LABELS e2e TIMEOUT 300
    ENVIRONMENT "KV_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  kv_slot(deb_test)  # its display; its Wine prefix and home are its own
else()
  message(WARNING "dpkg-deb or /usr/bin/python3 not found: no Debian package")
endif()
