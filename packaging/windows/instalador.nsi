; Installer of TransMirantelVeldra for 64-bit Windows (makensis, Debian's nsis).
; Built by scripts/package-windows.sh, which passes:
;   VERSION   the program's version
;   ORIGEN    the package folder (mirveldra.exe, NIVELLARI.DBF, help\, LÉEME.txt,
;             and transmirantelveldra.exe when the desktop window is built)
;   SALIDA    the installer to write
;   VENTANA   defined when transmirantelveldra.exe is in ORIGEN
;   AYUDA     a file of "Delete" lines for the guide's files (help\)
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!define PRODUCTO "TransMirantelVeldra"
!define CLAVE_DESINSTALAR "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCTO}"
!define CLAVE_PRODUCTO "Software\${PRODUCTO}"

Name "${PRODUCTO} ${VERSION}"
OutFile "${SALIDA}"
InstallDir "$PROGRAMFILES64\${PRODUCTO}"
InstallDirRegKey HKLM "${CLAVE_PRODUCTO}" "Carpeta"
RequestExecutionLevel admin
BrandingText "${PRODUCTO} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1034 "ProductName" "${PRODUCTO}"
VIAddVersionKey /LANG=1034 "FileDescription" "Instalador de ${PRODUCTO}"
VIAddVersionKey /LANG=1034 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1034 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1034 "LegalCopyright" "${PRODUCTO}"

!include "MUI2.nsh"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\LÉEME.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Leer LÉEME.txt"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Spanish"

Function .onInit
  SetRegView 64
FunctionEnd
Function un.onInit
  SetRegView 64
FunctionEnd

Section "TransMirantelVeldra"
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${ORIGEN}/mirveldra.exe"
  File "${ORIGEN}/NIVELLARI.DBF"
  File "${ORIGEN}/LÉEME.txt"
!ifdef VENTANA
  File "${ORIGEN}/transmirantelveldra.exe"
!endif
  SetOutPath "$INSTDIR\help"
  File /r "${ORIGEN}/help/*.*"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Desinstalar.exe"

  ; Start menu, for every user.
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\${PRODUCTO}"
!ifdef VENTANA
  CreateShortcut "$SMPROGRAMS\${PRODUCTO}\${PRODUCTO}.lnk" "$INSTDIR\transmirantelveldra.exe"
!endif
  CreateShortcut "$SMPROGRAMS\${PRODUCTO}\Guía de uso.lnk" "$INSTDIR\help\index.html"
  CreateShortcut "$SMPROGRAMS\${PRODUCTO}\LÉEME.lnk" "$INSTDIR\LÉEME.txt"
  CreateShortcut "$SMPROGRAMS\${PRODUCTO}\Desinstalar ${PRODUCTO}.lnk" "$INSTDIR\Desinstalar.exe"

  WriteRegStr HKLM "${CLAVE_PRODUCTO}" "Carpeta" "$INSTDIR"
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "DisplayName" "${PRODUCTO}"
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "UninstallString" '"$INSTDIR\Desinstalar.exe"'
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "QuietUninstallString" '"$INSTDIR\Desinstalar.exe" /S'
!ifdef VENTANA
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "DisplayIcon" "$INSTDIR\transmirantelveldra.exe"
!endif
  WriteRegDWORD HKLM "${CLAVE_DESINSTALAR}" "NoModify" 1
  WriteRegDWORD HKLM "${CLAVE_DESINSTALAR}" "NoRepair" 1
SectionEnd

; Only what the installer put there goes: the folder may be the timetable
; program's own, and Mirantel.ini and any other file in it stay.
Section "Uninstall"
  Delete "$INSTDIR\mirveldra.exe"
  Delete "$INSTDIR\transmirantelveldra.exe"
  Delete "$INSTDIR\NIVELLARI.DBF"
  Delete "$INSTDIR\LÉEME.txt"
!include "${AYUDA}"
  RMDir "$INSTDIR\help"
  Delete "$INSTDIR\Desinstalar.exe"
  RMDir "$INSTDIR"

  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCTO}\${PRODUCTO}.lnk"
  Delete "$SMPROGRAMS\${PRODUCTO}\Guía de uso.lnk"
  Delete "$SMPROGRAMS\${PRODUCTO}\LÉEME.lnk"
  Delete "$SMPROGRAMS\${PRODUCTO}\Desinstalar ${PRODUCTO}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCTO}"

  DeleteRegKey HKLM "${CLAVE_DESINSTALAR}"
  DeleteRegKey HKLM "${CLAVE_PRODUCTO}"
SectionEnd
