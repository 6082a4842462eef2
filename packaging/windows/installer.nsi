; Per-user installer of Tapsola for 64-bit Windows, made by build.sh with Debian's makensis:
;   makensis -DVERSION=... -DSOURCE=<portable folder> -DFILES=<file list include> -DICON=... -DLICENSE=<text>
;            -DOUTFILE=... installer.nsi
; It needs no administrator rights: the program goes under the user's local application data, the Start menu
; entry into the user's own Start menu, and the uninstall entry under HKEY_CURRENT_USER. The uninstaller
; removes exactly what the installer put there.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define APPNAME "Tapsola"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APPNAME}"

Name "${APPNAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APPNAME}"
InstallDirRegKey HKCU "${UNINSTKEY}" "InstallLocation"
BrandingText "${APPNAME} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${APPNAME}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${APPNAME} ${VERSION} installer"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Tapsola developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\tapsola.exe"

; Tapsola's copyright and licence, as the portable folder and the Debian package carry them. It states no
; terms to accept, so the page goes on with Next rather than "I Agree".
!define MUI_PAGE_HEADER_TEXT "$(LicenceHeader)"
!define MUI_PAGE_HEADER_SUBTEXT "$(LicenceSubheader)"
!define MUI_LICENSEPAGE_TEXT_TOP "$(LicenceTop)"
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "$(LicenceBottom)"
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The program speaks Finnish; the installer does too, or English where Windows is set to another language.
!insertmacro MUI_LANGUAGE "Finnish"
!insertmacro MUI_LANGUAGE "English"
LangString LicenceHeader ${LANG_FINNISH} "Tekijänoikeudet"
LangString LicenceHeader ${LANG_ENGLISH} "Copyright"
LangString LicenceSubheader ${LANG_FINNISH} "Tapsolan tekijänoikeudet ja lisenssi."
LangString LicenceSubheader ${LANG_ENGLISH} "Tapsola's copyright and licence."
LangString LicenceTop ${LANG_FINNISH} "Sama teksti on ohjelman kansiossa: licenses\tapsola-copyright.txt."
LangString LicenceTop ${LANG_ENGLISH} "The same text is in the program's folder: licenses\tapsola-copyright.txt."
LangString LicenceBottom ${LANG_FINNISH} "Jatka valitsemalla Seuraava."
LangString LicenceBottom ${LANG_ENGLISH} "Click Next to continue."

Function .onInit
    SetShellVarContext current
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

Section "Install"
    ; A new Windows user may have no "Programs" folder yet: if the installer makes the folder that holds
    ; the program's folder, the uninstaller removes it again (when it is empty by then).
    ${GetParent} "$INSTDIR" $0
    ${IfNot} ${FileExists} "$0\*.*"
        WriteRegStr HKCU "${UNINSTKEY}" "CreatedParentFolder" "$0"
    ${EndIf}

    ; The file list is made from the portable folder by build.sh, so the two downloads hold the same files.
    !define INSTALL_FILES
    !include "${FILES}"
    !undef INSTALL_FILES

    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${APPNAME}.lnk" "$INSTDIR\tapsola.exe" "" "$INSTDIR\tapsola.exe" 0

    ; The entry in Windows' list of installed programs, from where the user can uninstall.
    WriteRegStr HKCU "${UNINSTKEY}" "DisplayName" "${APPNAME}"
    WriteRegStr HKCU "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\tapsola.exe"
    WriteRegStr HKCU "${UNINSTKEY}" "Publisher" "Tapsola developers"
    WriteRegStr HKCU "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTKEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTKEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTKEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    ReadRegStr $0 HKCU "${UNINSTKEY}" "CreatedParentFolder"
    Delete "$SMPROGRAMS\${APPNAME}.lnk"
    DeleteRegKey HKCU "${UNINSTKEY}"
    ; Only the files the installer wrote, so nothing else in a folder the user chose is touched.
    !define UNINSTALL_FILES
    !include "${FILES}"
    !undef UNINSTALL_FILES
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    ${If} $0 != ""
        RMDir "$0"
    ${EndIf}
SectionEnd
