; SPDX-License-Identifier: MIT
; The Windows installer of the KSW560M service tool (NSIS 3, makensis).
; scripts/build-windows.sh runs it with
;   /DVERSION=1.2.0 /DSTAGE=<folder> /DOUTFILE=<setup.exe>
; where <folder>/main holds the tool, the access-code program and what they
; load, <folder>/extra the simulator and the demo, and <folder>/files.nsh and
; <folder>/extra.nsh the Delete lines of the uninstaller for each.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "x64.nsh"

Name "KSW560M ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\KSW560M"
InstallDirRegKey HKLM "Software\KSW560M" "InstallDir"
BrandingText "KSW560M ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "KSW560M service tool"
VIAddVersionKey /LANG=1033 "FileDescription" "KSW560M service tool setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "KSW560M service tool developers"
VIAddVersionKey /LANG=1033 "LegalCopyright" "MIT licence"

!define MUI_ICON "${STAGE}\main\ksw560m.ico"
!define MUI_UNICON "${STAGE}\main\ksw560m.ico"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_LICENSE "${STAGE}\main\LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\ksw560m.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one a silent install on a desktop in neither
; language takes; otherwise the desktop's language chooses.
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

LangString ToolName ${LANG_SIMPCHINESE} "KSW560M测试软件"
LangString ToolName ${LANG_ENGLISH} "KSW560M Service Tool"
LangString AccessCodeName ${LANG_SIMPCHINESE} "KSW560M口令工具"
LangString AccessCodeName ${LANG_ENGLISH} "KSW560M Access Code"
LangString DemoName ${LANG_SIMPCHINESE} "KSW560M演示"
LangString DemoName ${LANG_ENGLISH} "KSW560M Demo"
LangString UninstallName ${LANG_SIMPCHINESE} "卸载 KSW560M"
LangString UninstallName ${LANG_ENGLISH} "Uninstall KSW560M"
LangString MainSection ${LANG_SIMPCHINESE} "KSW560M测试软件"
LangString MainSection ${LANG_ENGLISH} "KSW560M Service Tool"
LangString ExtraSection ${LANG_SIMPCHINESE} "模拟控制器和演示"
LangString ExtraSection ${LANG_ENGLISH} "Simulated controller and demo"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KSW560M"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "KSW560M needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "!$(MainSection)" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\main\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; One Start-menu folder; the entries carry the installer's language.
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\KSW560M"
  CreateShortCut "$SMPROGRAMS\KSW560M\$(ToolName).lnk" "$INSTDIR\ksw560m.exe" "" "$INSTDIR\ksw560m.exe" 0
  CreateShortCut "$SMPROGRAMS\KSW560M\$(AccessCodeName).lnk" "$INSTDIR\ksw560m-access-code.exe" "" "$INSTDIR\ksw560m.exe" 0
  CreateShortCut "$SMPROGRAMS\KSW560M\$(UninstallName).lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "Software\KSW560M" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "$(ToolName) ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "KSW560M service tool developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ksw560m.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "$(ExtraSection)" SecExtra
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\extra\*.*"
  SetShellVarContext all
  CreateShortCut "$SMPROGRAMS\KSW560M\$(DemoName).lnk" "$INSTDIR\ksw560m-demo.exe" "" "$INSTDIR\ksw560m.exe" 0
SectionEnd

; The uninstaller removes what the installer put there, file by file, and
; leaves the user's settings and records (AppData) alone.
Section "Uninstall"
  !include "${STAGE}\extra.nsh"
  !include "${STAGE}\files.nsh"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  SetShellVarContext all
  Delete "$SMPROGRAMS\KSW560M\*.lnk"
  RMDir "$SMPROGRAMS\KSW560M"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\KSW560M"
SectionEnd
