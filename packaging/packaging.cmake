# Packages of the installed tree, made with CPack: `cmake --build <build> --target package`.
# What every generator shares stands here; each generator's own settings are added when cpack
# runs, in generators.cmake.

set(CORVANE_PACKAGE_NAME corvane-button-editor)

# Debian wants its copyright and changelog beside every package's documentation.
if(CORVANE_PLATFORM STREQUAL "linux")
    set(CORVANE_PACKAGE_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${CORVANE_PACKAGE_NAME})
    find_program(CORVANE_GZIP gzip REQUIRED)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in
                   ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in
                   ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)
    add_custom_command(
        OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        COMMAND ${CORVANE_GZIP} -9n -c ${PROJECT_BINARY_DIR}/packaging/changelog
                > ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog
        COMMENT "Compressing the changelog")
    add_custom_target(corvane_package_changelog ALL
        DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright
                  ${PROJECT_BINARY_DIR}/packaging/changelog.gz
            DESTINATION ${CORVANE_PACKAGE_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME ${CORVANE_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${CORVANE_VERSION_TEXT})
set(CPACK_PACKAGE_VENDOR ${CORVANE_VENDOR})
set(CPACK_PACKAGE_CONTACT "${CORVANE_VENDOR} <${CORVANE_EMAIL}>")
set(CPACK_PACKAGE_HOMEPAGE_URL ${CORVANE_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Button graphic editor with a command-line renderer")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
# Debug information stays in the build tree; users get the programs only.
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/generators.cmake)

# CMake's own installer script, with these changes: it speaks Japanese only (NSIS's own texts
# for it, and the options page's in packaging/windows); it refuses a Windows older than the
# programs need and, as the uninstaller does, a running editor; an older version is removed
# first, without a question; the Start menu gets no "Uninstall" shortcut (Windows' own
# Settings list uninstalls); and the uninstaller also removes the vendor's key once it is
# empty. cpack finds it first on the module path.
function(corvane_nsis_template)
    find_file(stock NSIS.template.in PATHS ${CMAKE_ROOT}/Modules/Internal/CPack NO_DEFAULT_PATH
              NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    file(READ ${stock} template)
    # Ends the installer or uninstaller while an editor runs: its files cannot be replaced
    # then. A silent run gives up at once. Either refusal ends with status 2, which NSIS
    # gives an aborted run only when told.
    set(editor_check [=[
  corvane_editor_check:
  FindWindow $0 "" "@CORVANE_PROGRAM_NAME@"
  StrCmp $0 0 corvane_editor_closed
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "@CORVANE_PROGRAM_NAME@ が起動しています。終了してから［再試行］を押してください。" /SD IDCANCEL IDRETRY corvane_editor_check
  SetErrorLevel 2
  Abort
  corvane_editor_closed:
]=])
    # The editor needs Windows 10 version 1703 (build 15063): SetProcessDpiAwarenessContext.
    set(windows_check [=[
  ReadRegStr $0 HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion" "CurrentBuildNumber"
  IntCmp $0 15063 corvane_windows_new corvane_windows_old corvane_windows_new
  corvane_windows_old:
  MessageBox MB_OK|MB_ICONSTOP "@CORVANE_PROGRAM_NAME@ には Windows 10 バージョン 1703 (ビルド 15063) 以降が必要です。このコンピューターの Windows はビルド $0 です。" /SD IDOK
  SetErrorLevel 2
  Abort
  corvane_windows_new:
]=])
    # "/PATH" on the command line chooses the renderer's folder for the PATH of all users,
    # for a silent install.
    set(path_option [=[
  ${GetOptions} $CMDLINE "/PATH" $0
  IfErrors corvane_no_path_option
  !insertmacro MUI_INSTALLOPTIONS_WRITE "NSIS.InstallOptions.ini" "Field 2" "State" "0"
  !insertmacro MUI_INSTALLOPTIONS_WRITE "NSIS.InstallOptions.ini" "Field 3" "State" "1"
  corvane_no_path_option:
]=])
    string(CONFIGURE "${editor_check}" editor_check @ONLY)
    string(CONFIGURE "${windows_check}" windows_check @ONLY)
    # They go in as the replacements of regular expressions, where a backslash escapes.
    foreach(code IN ITEMS editor_check windows_check path_option CORVANE_NSIS_VERSION_INFO)
        string(REPLACE "\\" "\\\\" ${code} "${${code}}")
    endforeach()
    set(edits
        "(\n[ \t]*!insertmacro MUI_LANGUAGE \"[A-Za-z]+\"[^\n]*)+"
        "\n  !insertmacro MUI_LANGUAGE \"Japanese\"\n${CORVANE_NSIS_VERSION_INFO}"
        "\n  CreateShortCut \"\\$SMPROGRAMS\\\\\\$STARTMENU_FOLDER\\\\Uninstall.lnk\"[^\n]*\n"
        "\n"
        "\nFunction \\.onInit\n"
        "\nFunction .onInit\n${windows_check}${editor_check}"
        "\nFunction un\\.onInit\n"
        "\nFunction un.onInit\n${editor_check}"
        "\n  MessageBox MB_YESNOCANCEL\\|MB_ICONEXCLAMATION [^\n]*\n[^\n]*\n[^\n]*\n  Abort\n"
        "\n  Goto uninst\n"
        "\"Uninstall failed\\.\""
        "\"古いバージョンを削除できませんでした。\""
        "!insertmacro MUI_HEADER_TEXT \"Install Options\" \"[^\"]*\""
        "!insertmacro MUI_HEADER_TEXT \"PATH\" \"描画ツール corvane-button をコマンド プロンプトから使えるようにするか選んでください。\""
        "(\n[ \t]*!insertmacro MUI_INSTALLOPTIONS_EXTRACT \"NSIS.InstallOptions.ini\"\n)"
        "\\1${path_option}"
        "(\n[ \t]*DeleteRegKey /ifempty SHCTX \"Software\\\\@CPACK_PACKAGE_VENDOR@\\\\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@\")"
        "\\1\n  DeleteRegKey /ifempty SHCTX \"Software\\\\@CPACK_PACKAGE_VENDOR@\"")
    while(edits)
        list(POP_FRONT edits pattern replacement)
        string(REGEX MATCH "${pattern}" found "${template}")
        if(NOT found)
            message(FATAL_ERROR "${stock} has changed: no match for ${pattern}")
        endif()
        string(REGEX REPLACE "${pattern}" "${replacement}" template "${template}")
    endwhile()
    set(folder ${PROJECT_BINARY_DIR}/packaging/nsis)
    file(WRITE ${folder}/NSIS.template.in "${template}")
    configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/NSIS.InstallOptions.ini.in
                   ${folder}/NSIS.InstallOptions.ini.in COPYONLY)
    set(CMAKE_MODULE_PATH ${folder} ${CMAKE_MODULE_PATH} PARENT_SCOPE)
endfunction()

if(CORVANE_PLATFORM STREQUAL "linux")
    set(CPACK_GENERATOR DEB)
elseif(CORVANE_PLATFORM STREQUAL "windows")
    # The install folder as it stands, zipped and as an installer with an uninstaller.
    set(CPACK_GENERATOR ZIP NSIS)
    set(CPACK_PACKAGE_INSTALL_DIRECTORY "${CORVANE_PROGRAM_NAME}")
    set(CPACK_NSIS_PACKAGE_NAME "${CORVANE_PROGRAM_NAME}")
    set(CPACK_NSIS_DISPLAY_NAME "${CORVANE_PROGRAM_NAME}")
    set(CPACK_RESOURCE_FILE_LICENSE ${CORVANE_LICENCES})
    # A Start-menu shortcut to the editor, which shows the program file's own icon.
    set(CPACK_PACKAGE_EXECUTABLES corvane-button-editor "${CORVANE_PROGRAM_NAME}")
    # The installer and the uninstaller wear the program icon.
    set(CPACK_NSIS_MUI_ICON ${CORVANE_ICON_ICO})
    set(CPACK_NSIS_MUI_UNIICON ${CORVANE_ICON_ICO})
    # Sharp at every scale.
    set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
    # One key for every version, so that an upgrade finds the version it replaces.
    set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "${CORVANE_PROGRAM_NAME}")
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    # The options page offers the renderer's folder for the PATH, not chosen unless asked
    # for; the uninstaller takes it out again.
    set(CPACK_NSIS_MODIFY_PATH ON)
    # setup.exe's version information, as the programs carry it, and the line at the foot of
    # its pages naming the program rather than the NSIS build. (CPack's own setting for that
    # line adds an option that Linux's makensis refuses.)
    string(CONFIGURE [=[
  BrandingText "@CORVANE_PROGRAM_NAME@ @CORVANE_VERSION_TEXT@"
  VIProductVersion "@PROJECT_VERSION@"
  VIFileVersion "@PROJECT_VERSION@"
  VIAddVersionKey /LANG=1041 "CompanyName" "@CORVANE_VENDOR@"
  VIAddVersionKey /LANG=1041 "FileDescription" "@CORVANE_PROGRAM_NAME@ セットアップ"
  VIAddVersionKey /LANG=1041 "FileVersion" "@CORVANE_VERSION_TEXT@"
  VIAddVersionKey /LANG=1041 "LegalCopyright" "@CORVANE_COPYRIGHT@"
  VIAddVersionKey /LANG=1041 "ProductName" "@CORVANE_PROGRAM_NAME@"
  VIAddVersionKey /LANG=1041 "ProductVersion" "@CORVANE_VERSION_TEXT@"
]=] CORVANE_NSIS_VERSION_INFO @ONLY)
    # What Windows' list of programs shows beside the entry: the size, the folder, and how to
    # uninstall without questions.
    set(uninstall_key "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}")
    set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "
  \${GetSize} \"$INSTDIR\" \"/S=0K\" $0 $1 $2
  WriteRegDWORD SHCTX \"${uninstall_key}\" \"EstimatedSize\" $0
  WriteRegStr SHCTX \"${uninstall_key}\" \"InstallLocation\" \"$INSTDIR\"
  WriteRegStr SHCTX \"${uninstall_key}\" \"QuietUninstallString\" '\"$INSTDIR\\Uninstall.exe\" /S'")
    corvane_nsis_template()
    # Signing (cmake/sign.cmake): every .exe and .dll before packing, then the installer, and
    # the uninstaller as makensis writes it (generators.cmake), when a certificate is given
    # here or in the environment at cpack's run.
    set(CORVANE_SIGN_PKCS12 "" CACHE FILEPATH
        "PKCS#12 file to sign the Windows packages with (or the environment's CORVANE_SIGN_PKCS12)")
    set(CORVANE_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File holding the PKCS#12 file's password")
    set(CORVANE_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamping service, optional")
    foreach(setting IN ITEMS PKCS12 PASSWORD_FILE TIMESTAMP_URL)
        set(CPACK_CORVANE_SIGN_${setting} "${CORVANE_SIGN_${setting}}")
    endforeach()
    set(CPACK_CORVANE_SIGN_DESCRIPTION "${CORVANE_PROGRAM_NAME}")
    if(CORVANE_SIGN_PKCS12)
        find_program(CORVANE_OSSLSIGNCODE osslsigncode REQUIRED)
    endif()
    set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/sign.cmake)
    set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/sign.cmake)
endif()

# The values reach cpack as they stand here, NSIS code with its "$" and "\" included.
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
