; The Windows installer: kvarnis.exe and its four files in one folder under
; Program Files, a Start-menu shortcut that starts the program in that folder
; (it reads its files from the folder it starts in), an entry in the list of
; installed programs, and an uninstaller that removes exactly these.
;
; makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DSTAGE=dir -DICON=kvarnis.ico
;          -DOUTFILE=kvarnis-1.0.0-setup.exe kvarnis.nsi
; STAGE holds kvarnis.exe, tel.txt, help.txt, code.txt and FIDO.txt.

Unicode true
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define APPNAME "Кварнис 2001"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kvarnis"
!define SHORTCUT "$SMPROGRAMS\${APPNAME}.lnk"

Name "${APPNAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Kvarnis"
BrandingText "${APPNAME} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1049 "ProductName" "${APPNAME}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка программы ${APPNAME}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "Разработчики программы ${APPNAME}"

!include "MUI2.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Запустить программу ${APPNAME}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Russian"

; One list of the installed files: the install copies them and the
; uninstall deletes the same names.
!macro KvFiles what
  !insertmacro ${what} "kvarnis.exe"
  !insertmacro ${what} "tel.txt"
  !insertmacro ${what} "help.txt"
  !insertmacro ${what} "code.txt"
  !insertmacro ${what} "FIDO.txt"
!macroend
!macro KvInstall name
  File "${STAGE}\${name}"
!macroend
!macro KvRemove name
  Delete "$INSTDIR\${name}"
!macroend

Function .onInit
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

Function StartProgram
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\kvarnis.exe"'
FunctionEnd

Section "${APPNAME}"
  SetOutPath "$INSTDIR"
  !insertmacro KvFiles KvInstall
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The shortcut's working folder is the current output folder: $INSTDIR.
  CreateShortcut "${SHORTCUT}" "$INSTDIR\kvarnis.exe" "" "$INSTDIR\kvarnis.exe" 0 \
    SW_SHOWNORMAL "" "Телефонный справочник"

  WriteRegStr HKLM "${UNINSTKEY}" "DisplayName" "${APPNAME}"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\kvarnis.exe,0"
  WriteRegStr HKLM "${UNINSTKEY}" "Publisher" "Разработчики программы ${APPNAME}"
  WriteRegStr HKLM "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTKEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKLM "${UNINSTKEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  !insertmacro KvFiles KvRemove
  Delete "$INSTDIR\uninstall.exe"
  ; Not /r: a file the user saved into the folder stays, and with it the
  ; folder.
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"
  DeleteRegKey HKLM "${UNINSTKEY}"
SectionEnd
