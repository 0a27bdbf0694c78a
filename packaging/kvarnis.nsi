; The Windows installer. By default for the user who runs it, without
; administrator rights: the program in %LOCALAPPDATA%\Programs\Kvarnis, the
; directory and the reference texts in the user's data folder
; Documents\Kvarnis, a Start-menu shortcut that starts the program there (it
; reads its files from the folder it starts in), an uninstall entry under
; HKCU. With /ALLUSERS, run as administrator: one install for every user
; under Program Files, whose files stay in the program folder, where the
; shortcut starts it.
;
; The files are two lists: the program files are always installed and
; removed; a data file is put in place where it is missing, replaced only
; while it is still byte for byte a bundled file of this or an earlier
; version (bundled.sha256), and removed only then: anything else is the
; user's.
;
; makensis -INPUTCHARSET UTF8 -DVERSION=1.1.0 -DSTAGE=dir -DICON=kvarnis.ico
;          -DOUTFILE=kvarnis-1.1.0-setup.exe kvarnis.nsi
; STAGE holds kvarnis.exe, tel.txt, help.txt, code.txt and FIDO.txt; with
; -DKV_TEL=1 also the keeper's tool kvarnis-tel.exe.

Unicode true
ManifestDPIAware true
SetCompressor /SOLID lzma
; The manifest says asInvoker: a per-user install needs no elevation.
RequestExecutionLevel user

!define APPNAME "Кварнис 2001"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kvarnis"
; The names in the Start menu and in the list of installed programs. A
; user's Start menu shows the machine's entries beside the user's own, so
; the two kinds of install have names of their own; the machine-wide one
; keeps the name of 1.0.0, whose install it takes over.
!define MACHINE_NAME "${APPNAME}"
!define USER_NAME "${APPNAME} (Документы)"

Name "${APPNAME}"
OutFile "${OUTFILE}"
BrandingText "${APPNAME} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1049 "ProductName" "${APPNAME}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка программы ${APPNAME}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "Разработчики программы ${APPNAME}"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Запустить программу ${APPNAME}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram

!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Russian"

!macro KvProgramFiles what
  !insertmacro ${what} "kvarnis.exe"
  !ifdef KV_TEL
    !insertmacro ${what} "kvarnis-tel.exe"
  !endif
!macroend
!macro KvDataFiles what
  !insertmacro ${what} "tel.txt"
  !insertmacro ${what} "help.txt"
  !insertmacro ${what} "code.txt"
  !insertmacro ${what} "FIDO.txt"
!macroend

Var AllUsers     ; 1 for the machine-wide install
Var DataDir      ; where the data files live
Var Existing     ; the folder of an install of the same kind, or ""
Var Machine      ; installing for the user: the machine-wide install's folder, or ""
Var Other        ; the folder of an install of the other kind, or ""
Var EntryName    ; the name in the Start menu and the list of programs

; The checksums of every bundled file: the list of released ones and this
; version's own, as lines "!insertmacro KvBundled NAME SHA256".
!tempfile KV_SUMS
; (makensis turns every backslash of the command into a slash.)
!tempfile KV_STAGE_SUMS
!system `test -f "${__FILEDIR__}/bundled.sha256" && (cd "${STAGE}" && sha256sum tel.txt help.txt code.txt FIDO.txt) >"${KV_STAGE_SUMS}" && { grep -v '^#' "${__FILEDIR__}/bundled.sha256"; cat "${KV_STAGE_SUMS}"; } | sort -u | while read -r sum name; do echo "!insertmacro KvBundled $name $sum"; done >"${KV_SUMS}"` = 0
!delfile "${KV_STAGE_SUMS}"
!macro KvBundled name sum
  StrCmp $R1 "${name}:${sum}" 0 +2
    StrCpy $R3 1
!macroend

!macro KvFunctions un
; FileSha256: pops a path, pushes the lower-case hex SHA-256 of the file's
; bytes, or "" when it cannot be read.
Function ${un}FileSha256
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  StrCpy $7 ""
  ; GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING
  System::Call 'kernel32::CreateFileW(w r0, i 0x80000000, i 1, p 0, i 3, i 0, p 0) p .r1'
  ${If} $1 != -1
    ; PROV_RSA_AES, CRYPT_VERIFYCONTEXT; CALG_SHA_256
    System::Call 'advapi32::CryptAcquireContextW(*p .r2, p 0, p 0, i 24, i 0xF0000000) i .r3'
    ${If} $3 != 0
      System::Call 'advapi32::CryptCreateHash(p r2, i 0x800C, p 0, i 0, *p .r4) i .r3'
      ${If} $3 != 0
        System::Alloc 65536
        Pop $5
        ${Do}
          System::Call 'kernel32::ReadFile(p r1, p r5, i 65536, *i .r6, p 0) i .r3'
          ${If} $3 == 0
            StrCpy $6 -1
            ${Break}
          ${EndIf}
          ${If} $6 == 0
            ${Break}
          ${EndIf}
          System::Call 'advapi32::CryptHashData(p r4, p r5, i r6, i 0) i .r3'
          ${If} $3 == 0
            StrCpy $6 -1
            ${Break}
          ${EndIf}
        ${Loop}
        ${If} $6 == 0
          System::Call 'advapi32::CryptGetHashParam(p r4, i 2, p r5, *i 32, i 0) i .r3'
          ${If} $3 != 0
            ${For} $6 0 31
              IntOp $2 $5 + $6
              System::Call '*$2(&i1 .r3)'
              IntOp $3 $3 & 0xFF
              IntFmt $3 "%02x" $3
              StrCpy $7 "$7$3"
            ${Next}
          ${EndIf}
        ${EndIf}
        System::Free $5
        System::Call 'advapi32::CryptDestroyHash(p r4)'
      ${EndIf}
      System::Call 'advapi32::CryptReleaseContext(p r2, i 0)'
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r1)'
  ${EndIf}
  StrCpy $0 $7
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; IsBundled: pops a name, then a path; pushes 1 when the file is byte for
; byte a bundled file of that name (of any version), else 0.
Function ${un}IsBundled
  Exch $R1
  Exch
  Exch $R2
  Push $R3
  Push $R2
  Call ${un}FileSha256
  Pop $R2
  StrCpy $R1 "$R1:$R2"
  StrCpy $R3 0
  ${If} $R2 != ""
    !include "${KV_SUMS}"
  ${EndIf}
  StrCpy $R1 $R3
  Pop $R3
  Pop $R2
  Exch $R1
FunctionEnd

; SameFolder: pops two folder names, pushes 1 when they name one folder
; (letter case and a last backslash aside), else 0.
Function ${un}SameFolder
  Exch $0
  Exch
  Exch $1
  Push $2
  Push $3
  ; The long form of a name that exists, the name as it is otherwise;
  ; without a last backslash.
  System::Call 'kernel32::GetLongPathNameW(w r0, w .r2, i ${NSIS_MAX_STRLEN}) i .r3'
  ${IfThen} $2 != "" ${|} StrCpy $0 $2 ${|}
  System::Call 'kernel32::GetLongPathNameW(w r1, w .r2, i ${NSIS_MAX_STRLEN}) i .r3'
  ${IfThen} $2 != "" ${|} StrCpy $1 $2 ${|}
  StrCpy $2 $0 "" -1
  ${IfThen} $2 == "\" ${|} StrCpy $0 $0 -1 ${|}
  StrCpy $2 $1 "" -1
  ${IfThen} $2 == "\" ${|} StrCpy $1 $1 -1 ${|}
  ${If} "$0" == "$1"
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro KvFunctions ""
!insertmacro KvFunctions "un."
!delfile "${KV_SUMS}"

!macro KvInstallProgram name
  File "${STAGE}\${name}"
!macroend
!macro KvRemoveProgram name
  Delete "$INSTDIR\${name}"
!macroend
; Where missing or still a bundled file; a folder of the name is left alone.
!macro KvInstallData name
  ${If} ${FileExists} "$DataDir\${name}\*.*"
    DetailPrint "Оставлена папка $DataDir\${name}"
  ${ElseIf} ${FileExists} "$DataDir\${name}"
    Push "$DataDir\${name}"
    Push "${name}"
    Call IsBundled
    Pop $0
    ${If} $0 == 1
      File "${STAGE}\${name}"
    ${Else}
      DetailPrint "Оставлен ваш файл $DataDir\${name}"
    ${EndIf}
  ${Else}
    File "${STAGE}\${name}"
  ${EndIf}
!macroend
!macro KvRemoveData name
  ${If} ${FileExists} "$DataDir\${name}"
  ${AndIfNot} ${FileExists} "$DataDir\${name}\*.*"
    Push "$DataDir\${name}"
    Push "${name}"
    Call un.IsBundled
    Pop $0
    ${If} $0 == 1
      Delete "$DataDir\${name}"
    ${Else}
      DetailPrint "Оставлен ваш файл $DataDir\${name}"
    ${EndIf}
  ${EndIf}
!macroend

; The folder of the install whose uninstall entry lies under the current
; registry root (SHCTX), when its uninstaller is still there.
!macro KvInstalledFolder out
  ReadRegStr ${out} SHCTX "${UNINSTKEY}" "InstallLocation"
  ${IfNot} ${FileExists} "${out}\uninstall.exe"
    StrCpy ${out} ""
  ${EndIf}
!macroend

Function .onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${If} ${Errors}
    StrCpy $AllUsers 0
  ${Else}
    StrCpy $AllUsers 1
  ${EndIf}

  ${If} $AllUsers == 1
    ; The installer asks for no elevation: a machine-wide install is
    ; started as administrator.
    UserInfo::GetAccountType
    Pop $R1
    ${If} $R1 != "Admin"
      MessageBox MB_ICONSTOP "Установка для всех пользователей (/ALLUSERS) требует прав администратора: запустите программу установки от имени администратора." /SD IDOK
      SetErrorLevel 740
      Quit
    ${EndIf}
    SetShellVarContext all
    StrCpy $EntryName "${MACHINE_NAME}"
  ${Else}
    SetShellVarContext current
    StrCpy $EntryName "${USER_NAME}"
    ; An install for all users (such as that of 1.0.0) stays as it is,
    ; beside this one; its directory comes along when it is the user's own.
    ReadRegStr $Machine HKLM "${UNINSTKEY}" "InstallLocation"
    ${IfNot} ${FileExists} "$Machine\kvarnis.exe"
      StrCpy $Machine ""
    ${EndIf}
    StrCpy $Other $Machine
  ${EndIf}
  ${If} $AllUsers == 1
    ReadRegStr $Other HKCU "${UNINSTKEY}" "InstallLocation"
  ${EndIf}

  !insertmacro KvInstalledFolder $Existing
  ${If} $INSTDIR == ""
    ${If} $Existing != ""
      StrCpy $INSTDIR $Existing
    ${ElseIf} $AllUsers == 1
      StrCpy $INSTDIR "$PROGRAMFILES\Kvarnis"
    ${Else}
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\Kvarnis"
    ${EndIf}
  ${ElseIf} $Existing != ""
    ; /D= names another folder than the install's: one install of a kind,
    ; never a second that would take the first one's entry and shortcut.
    Push $INSTDIR
    Push $Existing
    Call SameFolder
    Pop $R1
    ${If} $R1 != 1
      MessageBox MB_ICONSTOP "Программа ${APPNAME} уже установлена в папке $Existing. Новая версия ставится в ту же папку; чтобы поставить её в другую, сначала удалите прежнюю." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    StrCpy $INSTDIR $Existing
  ${EndIf}
  ; Never into the folder of the other kind of install: the two would share
  ; one uninstaller.
  Call OtherInstallThere
  Pop $R1
  ${If} $R1 == 1
    MessageBox MB_ICONSTOP "В папке $INSTDIR уже установлена другая копия программы ${APPNAME}. Выберите другую папку." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}

  ${If} $Machine != ""
    MessageBox MB_ICONINFORMATION "На компьютере уже есть программа ${APPNAME} для всех пользователей (папка $Machine, в меню «Пуск» — «${MACHINE_NAME}»). Она остаётся как есть. Эта установка — ваша собственная: «${USER_NAME}», справочник и тексты в папке Документы\Kvarnis." /SD IDOK
  ${EndIf}
FunctionEnd

; OtherInstallThere: pushes 1 when $INSTDIR is the folder of the other kind
; of install, else 0.
Function OtherInstallThere
  ${If} $Other == ""
    Push 0
  ${Else}
    Push $INSTDIR
    Push $Other
    Call SameFolder
  ${EndIf}
FunctionEnd

Function DirectoryLeave
  Call OtherInstallThere
  Pop $R1
  ${If} $R1 == 1
    MessageBox MB_ICONEXCLAMATION "В папке $INSTDIR уже установлена другая копия программы ${APPNAME}. Выберите другую папку."
    Abort
  ${EndIf}
  ${If} $Existing != ""
    Push $INSTDIR
    Push $Existing
    Call SameFolder
    Pop $R1
    ${If} $R1 != 1
      MessageBox MB_ICONEXCLAMATION "Программа ${APPNAME} уже установлена в папке $Existing: новая версия ставится туда же. Чтобы поставить её в другую папку, сначала удалите прежнюю."
      StrCpy $INSTDIR $Existing
      Abort
    ${EndIf}
  ${EndIf}
FunctionEnd

Function un.onInit
  ; The install is machine-wide when the machine's entry names this folder.
  ReadRegStr $R0 HKLM "${UNINSTKEY}" "InstallLocation"
  StrCpy $AllUsers 0
  ${If} $R0 != ""
    Push $R0
    Push $INSTDIR
    Call un.SameFolder
    Pop $AllUsers
  ${EndIf}
  ${If} $AllUsers == 1
    SetShellVarContext all
    StrCpy $EntryName "${MACHINE_NAME}"
    StrCpy $DataDir $INSTDIR
  ${Else}
    SetShellVarContext current
    StrCpy $EntryName "${USER_NAME}"
    StrCpy $DataDir "$DOCUMENTS\Kvarnis"
  ${EndIf}
FunctionEnd

Function StartProgram
  SetOutPath "$DataDir"
  Exec '"$INSTDIR\kvarnis.exe"'
FunctionEnd

Section "${APPNAME}"
  ${If} $AllUsers == 1
    StrCpy $DataDir $INSTDIR
  ${Else}
    StrCpy $DataDir "$DOCUMENTS\Kvarnis"
  ${EndIf}

  SetOutPath "$INSTDIR"
  !insertmacro KvProgramFiles KvInstallProgram
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetOutPath "$DataDir"
  ; The directory of the machine-wide install, when the user has none here
  ; yet and that one is not a bundled file.
  ${If} $Machine != ""
  ${AndIf} ${FileExists} "$Machine\tel.txt"
  ${AndIfNot} ${FileExists} "$DataDir\tel.txt"
    Push "$Machine\tel.txt"
    Push "tel.txt"
    Call IsBundled
    Pop $0
    ${If} $0 == 0
      CopyFiles /SILENT "$Machine\tel.txt" "$DataDir\tel.txt"
      DetailPrint "Справочник скопирован из $Machine"
    ${EndIf}
  ${EndIf}
  !insertmacro KvDataFiles KvInstallData

  ; The shortcut's working folder is the current output folder: the data
  ; folder.
  CreateShortcut "$SMPROGRAMS\$EntryName.lnk" "$INSTDIR\kvarnis.exe" "" "$INSTDIR\kvarnis.exe" 0 \
    SW_SHOWNORMAL "" "Телефонный справочник"

  WriteRegStr SHCTX "${UNINSTKEY}" "DisplayName" "$EntryName"
  WriteRegStr SHCTX "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\kvarnis.exe,0"
  WriteRegStr SHCTX "${UNINSTKEY}" "Publisher" "Разработчики программы ${APPNAME}"
  WriteRegStr SHCTX "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTKEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTKEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD SHCTX "${UNINSTKEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  !insertmacro KvProgramFiles KvRemoveProgram
  Delete "$INSTDIR\uninstall.exe"
  !insertmacro KvDataFiles KvRemoveData
  ; Not /r: a file the user saved into a folder stays, and with it the
  ; folder.
  RMDir "$DataDir"
  RMDir "$INSTDIR"
  ${If} $AllUsers != 1
    RMDir "$LOCALAPPDATA\Programs"
  ${EndIf}
  Delete "$SMPROGRAMS\$EntryName.lnk"
  DeleteRegKey SHCTX "${UNINSTKEY}"
SectionEnd
