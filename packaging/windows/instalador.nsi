; Installer of TransMirantelVeldra for 64-bit Windows (makensis, Debian's nsis).
; Built by scripts/package-windows.sh, which passes:
;   VERSION   the program's version
;   ORIGEN    the package folder (mirveldra.exe, NIVELLARI.DBF, help\, LÉEME.txt,
;             transmirantelveldra.exe when the desktop window is built, and
;             VLDRA.chm and VELDRA.chm when the help files are built)
;   SALIDA    the installer to write
;   VENTANA   defined when transmirantelveldra.exe is in ORIGEN
;   AYUDA     a file of "Delete" lines for the guide's files (help\)
;
; Where it installs. The timetable program starts the converter by bare name
; from its own folder and reads the result from the Mirantel.ini there, so the
; converter belongs in that folder. The folder proposed (also by /S without
; /D=) is the first of:
;   1. the folder of an earlier install, when the timetable program is there;
;   2. the timetable program's folder from its uninstall entry (HKLM and HKCU,
;      64- and 32-bit views; DisplayName beginning "Mirantel"): InstallLocation,
;      else the folder of DisplayIcon, else that of UninstallString;
;   3. C:\Mirantel, then Program Files (x86)\Mirantel, then Program Files\Mirantel,
;      the first holding Mirantel.exe or Mirantel.ini;
;   4. the folder of an earlier install;
;   5. Program Files\TransMirantelVeldra.
; An earlier install elsewhere than the chosen folder is uninstalled first:
; there is never a second, orphaned copy.
;
; What it leaves as it was. A NIVELLARI.DBF already in the folder that differs
; from ours is renamed NIVELLARI.DBF.antes-de-TransMirantelVeldra and put back
; by the uninstaller; one equal to ours stays and is not removed. VLDRA.chm and
; VELDRA.chm are only installed where no file of that name is there yet. The
; product key records which of those files are ours, and the uninstaller
; removes only those.
;
; /PROPUESTA=ARCHIVO writes the proposed folder and the directory page's text
; to ARCHIVO (UTF-16LE, first line the folder) and ends without installing.
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!define PRODUCTO "TransMirantelVeldra"
!define EDITOR "Proyecto TransMirantelVeldra"
!define DESINSTALAR "Software\Microsoft\Windows\CurrentVersion\Uninstall"
!define CLAVE_DESINSTALAR "${DESINSTALAR}\${PRODUCTO}"
!define CLAVE_PRODUCTO "Software\${PRODUCTO}"
!define APARTADO "NIVELLARI.DBF.antes-de-${PRODUCTO}"

Name "${PRODUCTO} ${VERSION}"
OutFile "${SALIDA}"
; No InstallDir: $INSTDIR is empty in .onInit unless /D= gave it, and then
; .onInit proposes the folder.
RequestExecutionLevel admin
BrandingText "${PRODUCTO} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1034 "ProductName" "${PRODUCTO}"
VIAddVersionKey /LANG=1034 "CompanyName" "${EDITOR}"
VIAddVersionKey /LANG=1034 "FileDescription" "Instalador de ${PRODUCTO}"
VIAddVersionKey /LANG=1034 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1034 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1034 "LegalCopyright" "${PRODUCTO}"

!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "MUI2.nsh"

Var Anterior      ; folder of an earlier install (with its uninstaller), or ""
Var DeMirantel    ; 1 when the proposal is the timetable program's folder
Var TextoCarpeta  ; the directory page's text

!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TITLE_3LINES
!define MUI_FINISHPAGE_TITLE_3LINES
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\LÉEME.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Leer LÉEME.txt"
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_HEADER_TEXT "Carpeta de Mirantel"
!define MUI_PAGE_HEADER_SUBTEXT "${PRODUCTO} se instala junto al programa de horarios."
!define MUI_DIRECTORYPAGE_TEXT_TOP "$TextoCarpeta"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE CarpetaElegida
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Spanish"

; ${TieneMirantel} FOLDER: whether the timetable program is in FOLDER.
!macro _TieneMirantel _a _b _t _f
  !insertmacro _LOGICLIB_TEMP
  StrCpy $_LOGICLIB_TEMP 0
  IfFileExists "${_b}\Mirantel.exe" 0 +2
  StrCpy $_LOGICLIB_TEMP 1
  IfFileExists "${_b}\Mirantel.ini" 0 +2
  StrCpy $_LOGICLIB_TEMP 1
  StrCmp $_LOGICLIB_TEMP 1 `${_t}` `${_f}`
!macroend
!define TieneMirantel `"" TieneMirantel`

; Pops a folder; pushes it without a trailing backslash, so that two ways of
; typing it compare equal (comparisons ignore case).
Function CarpetaNormal
  Exch $0
  Push $1
  StrCpy $1 $0 1 -1
  ${If} $1 == "\"
    StrCpy $0 $0 -1
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

; Pops a command line or icon reference ("C:\A\b.exe" /x, C:\A\b.exe,0);
; pushes the program's path in it.
Function RutaDePrograma
  Exch $0
  Push $1
  Push $2
  StrCpy $1 $0 1
  ${If} $1 == '"'
    StrCpy $0 $0 "" 1
    StrCpy $2 0
    ${Do}
      StrCpy $1 $0 1 $2
      ${IfThen} $1 == '"' ${|} ${ExitDo} ${|}
      ${IfThen} $1 == "" ${|} ${ExitDo} ${|}
      IntOp $2 $2 + 1
    ${Loop}
    StrCpy $0 $0 $2
  ${Else}
    ; Up to ".exe", else up to a comma.
    StrCpy $2 0
    ${Do}
      StrCpy $1 $0 4 $2
      ${If} $1 == ".exe"
        IntOp $2 $2 + 4
        ${ExitDo}
      ${EndIf}
      StrCpy $1 $0 1 $2
      ${IfThen} $1 == "," ${|} ${ExitDo} ${|}
      ${IfThen} $1 == "" ${|} ${ExitDo} ${|}
      IntOp $2 $2 + 1
    ${Loop}
    StrCpy $0 $0 $2
  ${EndIf}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Pops a folder; pushes it when it exists and is not the system's own
; (an uninstall entry run by msiexec names a program of the system), else "".
Function CarpetaUtil
  Exch $0
  Push $1
  Push $0
  Call CarpetaNormal
  Pop $0
  StrLen $1 $WINDIR
  StrCpy $1 $0 $1
  ${If} $0 == ""
  ${OrIf} $1 == $WINDIR
  ${OrIfNot} ${FileExists} "$0\*.*"
    StrCpy $0 ""
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

; Pushes the folder named by the first uninstall entry of the timetable
; program under SHCTX in the current registry view, or "".
Function CarpetaDeEntrada
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $0 0
  StrCpy $3 ""
  ${Do}
    ClearErrors
    EnumRegKey $1 SHCTX "${DESINSTALAR}" $0
    ${If} ${Errors}
    ${OrIf} $1 == ""
      ${ExitDo}
    ${EndIf}
    IntOp $0 $0 + 1
    ReadRegStr $2 SHCTX "${DESINSTALAR}\$1" "DisplayName"
    StrCpy $2 $2 8
    ${If} $2 == "Mirantel"
      ReadRegStr $2 SHCTX "${DESINSTALAR}\$1" "InstallLocation"
      Push $2
      Call CarpetaUtil
      Pop $3
      ${If} $3 == ""
        ReadRegStr $2 SHCTX "${DESINSTALAR}\$1" "DisplayIcon"
        ${If} $2 != ""
          Push $2
          Call RutaDePrograma
          Pop $2
          ${GetParent} $2 $2
          Push $2
          Call CarpetaUtil
          Pop $3
        ${EndIf}
      ${EndIf}
      ${If} $3 == ""
        ReadRegStr $2 SHCTX "${DESINSTALAR}\$1" "UninstallString"
        ${If} $2 != ""
          Push $2
          Call RutaDePrograma
          Pop $2
          ${GetParent} $2 $2
          Push $2
          Call CarpetaUtil
          Pop $3
        ${EndIf}
      ${EndIf}
      ${IfThen} $3 != "" ${|} ${ExitDo} ${|}
    ${EndIf}
  ${Loop}
  StrCpy $0 $3
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Pushes the timetable program's folder, or "" when it is not found.
Function CarpetaDeMirantel
  Push $0
  StrCpy $0 ""
  ; Its uninstall entries, for every user and for this one, in both views.
  ${ForEach} $1 0 3 + 1
    ${If} $1 < 2
      SetShellVarContext all
    ${Else}
      SetShellVarContext current
    ${EndIf}
    IntOp $2 $1 % 2
    ${If} $2 == 0
      SetRegView 64
    ${Else}
      SetRegView 32
    ${EndIf}
    Call CarpetaDeEntrada
    Pop $0
    ${IfThen} $0 != "" ${|} ${ExitFor} ${|}
  ${Next}
  SetRegView 64
  SetShellVarContext all
  ; Its usual folders.
  ReadEnvStr $1 "ProgramFiles(x86)"
  ReadEnvStr $2 "ProgramFiles"
  ${If} $0 == ""
    ${If} ${TieneMirantel} "C:\Mirantel"
      StrCpy $0 "C:\Mirantel"
    ${ElseIf} $1 != ""
    ${AndIf} ${TieneMirantel} "$1\Mirantel"
      StrCpy $0 "$1\Mirantel"
    ${ElseIf} $2 != ""
    ${AndIf} ${TieneMirantel} "$2\Mirantel"
      StrCpy $0 "$2\Mirantel"
    ${EndIf}
  ${EndIf}
  Exch $0
FunctionEnd

; Sets $INSTDIR to the proposed folder and $DeMirantel.
Function ProponerCarpeta
  StrCpy $DeMirantel 1
  ${If} $Anterior != ""
  ${AndIf} ${TieneMirantel} $Anterior
    StrCpy $INSTDIR $Anterior
    Return
  ${EndIf}
  Call CarpetaDeMirantel
  Pop $0
  ${If} $0 != ""
    StrCpy $INSTDIR $0
    Return
  ${EndIf}
  StrCpy $DeMirantel 0
  ${If} $Anterior != ""
    StrCpy $INSTDIR $Anterior
  ${Else}
    StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCTO}"
  ${EndIf}
FunctionEnd

; The directory page's text for the folder in $INSTDIR.
Function TextoDeCarpeta
  StrCpy $TextoCarpeta "Instale ${PRODUCTO} en la carpeta del programa de horarios Mirantel, la que contiene Mirantel.exe y Mirantel.ini: Mirantel abre el conversor desde su propia carpeta y lee el resultado en el Mirantel.ini de esa carpeta."
  ${If} $DeMirantel == 1
    StrCpy $TextoCarpeta "$TextoCarpeta$\r$\n$\r$\nSe propone la carpeta de Mirantel encontrada en este equipo."
  ${Else}
    StrCpy $TextoCarpeta "$TextoCarpeta$\r$\n$\r$\nNo se ha encontrado Mirantel en este equipo: elija su carpeta con «Examinar...»."
  ${EndIf}
  ${If} $Anterior != ""
    Push $INSTDIR
    Call CarpetaNormal
    Pop $0
    ${If} $0 == $Anterior
      StrCpy $TextoCarpeta "$TextoCarpeta Se actualizará la instalación anterior de esta carpeta."
    ${Else}
      StrCpy $TextoCarpeta "$TextoCarpeta Hay una instalación anterior en $Anterior: se quitará de allí."
    ${EndIf}
  ${EndIf}
FunctionEnd

Function .onInit
  SetRegView 64
  SetShellVarContext all
  ; An earlier install: the folder its key names, while its uninstaller is there.
  ReadRegStr $0 HKLM "${CLAVE_PRODUCTO}" "Carpeta"
  Push $0
  Call CarpetaNormal
  Pop $Anterior
  ${If} $Anterior != ""
  ${AndIfNot} ${FileExists} "$Anterior\Desinstalar.exe"
    StrCpy $Anterior ""
  ${EndIf}
  ${If} $INSTDIR == ""
    Call ProponerCarpeta
  ${Else}
    StrCpy $DeMirantel 0
    ${If} ${TieneMirantel} $INSTDIR
      StrCpy $DeMirantel 1
    ${EndIf}
  ${EndIf}
  Call TextoDeCarpeta

  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/PROPUESTA=" $1
  ${IfNot} ${Errors}
    ClearErrors
    FileOpen $2 $1 w
    ${If} ${Errors}
      Abort
    ${EndIf}
    FileWriteWord $2 0xFEFF
    FileWriteUTF16LE $2 "$INSTDIR$\r$\n$TextoCarpeta$\r$\n"
    FileClose $2
    SetErrorLevel 0
    Quit
  ${EndIf}
FunctionEnd

; Leaving the directory page: a folder without the timetable program, or one
; that moves an earlier install, asks first.
Function CarpetaElegida
  ${IfNot} ${TieneMirantel} $INSTDIR
    MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 \
      "En $INSTDIR no están Mirantel.exe ni Mirantel.ini.$\r$\n$\r$\nMirantel solo encuentra el conversor en su propia carpeta: instalado aquí, Mirantel no podrá abrirlo ni leerá su resultado.$\r$\n$\r$\n¿Instalar aquí de todos modos?" \
      IDYES +2
    Abort
  ${EndIf}
  ${If} $Anterior != ""
    Push $INSTDIR
    Call CarpetaNormal
    Pop $0
    ${If} $0 != $Anterior
      MessageBox MB_OKCANCEL|MB_ICONINFORMATION \
        "${PRODUCTO} ya está instalado en $Anterior.$\r$\n$\r$\nSe quitará de allí y se instalará en $INSTDIR." \
        IDOK +2
      Abort
    ${EndIf}
  ${EndIf}
FunctionEnd

; Whether two files hold the same bytes: pops the two paths, pushes 1 or 0.
Function MismosBytes
  Exch $0
  Exch
  Exch $1
  Push $2
  Push $3
  Push $4
  Push $5
  StrCpy $5 0
  ${If} ${FileExists} $0
  ${AndIf} ${FileExists} $1
    FileOpen $2 $0 r
    FileOpen $3 $1 r
    FileSeek $2 0 END $4
    FileSeek $3 0 END $5
    ${If} $4 == $5
      FileSeek $2 0 SET
      FileSeek $3 0 SET
      StrCpy $5 1
      ${Do}
        ClearErrors
        FileReadByte $2 $0
        ${IfThen} ${Errors} ${|} ${ExitDo} ${|}
        FileReadByte $3 $1
        ${If} $0 != $1
          StrCpy $5 0
          ${ExitDo}
        ${EndIf}
      ${Loop}
    ${Else}
      StrCpy $5 0
    ${EndIf}
    FileClose $2
    FileClose $3
  ${EndIf}
  StrCpy $0 $5
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Installs a help file only where no file of that name is, or where it is
; ours; records whether it is ours. $R9 is 1 when updating in place.
!macro ArchivoDeAyuda NOMBRE
!if /FileExists "${ORIGEN}/${NOMBRE}"
  StrCpy $0 0
  ${If} $R9 == 1
    ReadRegDWORD $0 HKLM "${CLAVE_PRODUCTO}" "${NOMBRE}"
  ${EndIf}
  ${If} $0 == 1
  ${OrIfNot} ${FileExists} "$INSTDIR\${NOMBRE}"
    File "${ORIGEN}/${NOMBRE}"
    StrCpy $0 1
  ${EndIf}
  WriteRegDWORD HKLM "${CLAVE_PRODUCTO}" "${NOMBRE}" $0
!endif
!macroend

Section "TransMirantelVeldra" SeccionPrograma
  SectionIn RO
  SetShellVarContext all
  Push $INSTDIR
  Call CarpetaNormal
  Pop $INSTDIR

  ; An earlier install in another folder goes first.
  StrCpy $R9 0
  ${If} $Anterior == $INSTDIR
    StrCpy $R9 1
  ${ElseIf} $Anterior != ""
    DetailPrint "Se quita la instalación anterior de $Anterior"
    ClearErrors
    ExecWait '"$Anterior\Desinstalar.exe" /S _?=$Anterior' $0
    ${If} ${Errors}
    ${OrIf} $0 != 0
      MessageBox MB_OK|MB_ICONSTOP "No se pudo quitar la instalación anterior de ${PRODUCTO} en $Anterior. Desinstálela desde Configuración > Aplicaciones y vuelva a ejecutar el instalador." /SD IDOK
      Abort
    ${EndIf}
    Delete "$Anterior\Desinstalar.exe"
    RMDir "$Anterior"
  ${EndIf}

  ; The NIVELLARI.DBF in the folder, when it is not ours, stays as it is
  ; (equal to ours) or is kept aside (different).
  InitPluginsDir
  SetOutPath "$PLUGINSDIR"
  File "${ORIGEN}/NIVELLARI.DBF"
  StrCpy $R8 1
  ${If} ${FileExists} "$INSTDIR\NIVELLARI.DBF"
    StrCpy $0 ""
    ${If} $R9 == 1
      ReadRegDWORD $0 HKLM "${CLAVE_PRODUCTO}" "NivellariPropio"
    ${EndIf}
    ${If} $R9 != 1
    ${OrIf} $0 == 0
      Push "$INSTDIR\NIVELLARI.DBF"
      Push "$PLUGINSDIR\NIVELLARI.DBF"
      Call MismosBytes
      Pop $0
      ${If} $0 == 1
        StrCpy $R8 0
      ${ElseIf} ${FileExists} "$INSTDIR\${APARTADO}"
        MessageBox MB_OK|MB_ICONSTOP "En $INSTDIR ya hay un NIVELLARI.DBF distinto del de ${PRODUCTO} y también un ${APARTADO}. Guarde uno de los dos en otra carpeta y vuelva a ejecutar el instalador: no se ha cambiado nada." /SD IDOK
        Abort
      ${Else}
        ClearErrors
        Rename "$INSTDIR\NIVELLARI.DBF" "$INSTDIR\${APARTADO}"
        ${If} ${Errors}
          MessageBox MB_OK|MB_ICONSTOP "No se pudo apartar el NIVELLARI.DBF de $INSTDIR (¿está abierto en otro programa?). Ciérrelo y vuelva a ejecutar el instalador: no se ha cambiado nada." /SD IDOK
          Abort
        ${EndIf}
        DetailPrint "El NIVELLARI.DBF que había se guarda como ${APARTADO}"
      ${EndIf}
    ${EndIf}
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "${ORIGEN}/mirveldra.exe"
  ${If} $R8 == 1
    File "${ORIGEN}/NIVELLARI.DBF"
  ${EndIf}
  File "${ORIGEN}/LÉEME.txt"
!ifdef VENTANA
  File "${ORIGEN}/transmirantelveldra.exe"
!endif
  !insertmacro ArchivoDeAyuda "VLDRA.chm"
  !insertmacro ArchivoDeAyuda "VELDRA.chm"
  SetOutPath "$INSTDIR\help"
  File /r "${ORIGEN}/help/*.*"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Desinstalar.exe"

  ; Start menu, for every user.
  CreateDirectory "$SMPROGRAMS\${PRODUCTO}"
!ifdef VENTANA
  CreateShortcut "$SMPROGRAMS\${PRODUCTO}\${PRODUCTO}.lnk" "$INSTDIR\transmirantelveldra.exe"
!endif
  CreateShortcut "$SMPROGRAMS\${PRODUCTO}\Guía de uso.lnk" "$INSTDIR\help\index.html"
  CreateShortcut "$SMPROGRAMS\${PRODUCTO}\LÉEME.lnk" "$INSTDIR\LÉEME.txt"
  CreateShortcut "$SMPROGRAMS\${PRODUCTO}\Desinstalar ${PRODUCTO}.lnk" "$INSTDIR\Desinstalar.exe"

  WriteRegStr HKLM "${CLAVE_PRODUCTO}" "Carpeta" "$INSTDIR"
  WriteRegDWORD HKLM "${CLAVE_PRODUCTO}" "NivellariPropio" $R8
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "DisplayName" "${PRODUCTO}"
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "Publisher" "${EDITOR}"
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "UninstallString" '"$INSTDIR\Desinstalar.exe"'
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "QuietUninstallString" '"$INSTDIR\Desinstalar.exe" /S'
!ifdef VENTANA
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "DisplayIcon" "$INSTDIR\transmirantelveldra.exe"
!endif
  ; In KiB, as the compiler measured the files.
  SectionGetSize ${SeccionPrograma} $0
  WriteRegDWORD HKLM "${CLAVE_DESINSTALAR}" "EstimatedSize" $0
  WriteRegDWORD HKLM "${CLAVE_DESINSTALAR}" "NoModify" 1
  WriteRegDWORD HKLM "${CLAVE_DESINSTALAR}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

; Only what the installer put there goes: the folder may be the timetable
; program's own, and Mirantel.ini and any other file in it stay; the
; NIVELLARI.DBF kept aside comes back.
Section "Uninstall"
  Delete "$INSTDIR\mirveldra.exe"
  Delete "$INSTDIR\transmirantelveldra.exe"
  ; Earlier versions recorded nothing and always installed their own.
  ReadRegDWORD $0 HKLM "${CLAVE_PRODUCTO}" "NivellariPropio"
  ${If} $0 != 0
    Delete "$INSTDIR\NIVELLARI.DBF"
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\${APARTADO}"
  ${AndIfNot} ${FileExists} "$INSTDIR\NIVELLARI.DBF"
    Rename "$INSTDIR\${APARTADO}" "$INSTDIR\NIVELLARI.DBF"
  ${EndIf}
  ReadRegDWORD $0 HKLM "${CLAVE_PRODUCTO}" "VLDRA.chm"
  ${IfThen} $0 == 1 ${|} Delete "$INSTDIR\VLDRA.chm" ${|}
  ReadRegDWORD $0 HKLM "${CLAVE_PRODUCTO}" "VELDRA.chm"
  ${IfThen} $0 == 1 ${|} Delete "$INSTDIR\VELDRA.chm" ${|}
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
