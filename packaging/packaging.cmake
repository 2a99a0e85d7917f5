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

# CMake's own installer script, with three changes: it speaks Japanese only (NSIS's own texts
# for it), the Start-menu shortcut starts in the Pictures folder rather than the program's,
# where a user may not write and a saved file would outlive the uninstall, and the uninstaller
# also removes the vendor's key once it is empty. cpack finds it first on the module path.
function(corvane_nsis_template)
    find_file(stock NSIS.template.in PATHS ${CMAKE_ROOT}/Modules/Internal/CPack NO_DEFAULT_PATH
              NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    file(READ ${stock} template)
    set(edits
        "(\n[ \t]*!insertmacro MUI_LANGUAGE \"[A-Za-z]+\"[^\n]*)+"
        "\n  !insertmacro MUI_LANGUAGE \"Japanese\""
        "\n@CPACK_NSIS_CREATE_ICONS@\n"
        "\n  SetOutPath \"$PICTURES\"\n@CPACK_NSIS_CREATE_ICONS@\n  SetOutPath \"$INSTDIR\"\n"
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
    corvane_nsis_template()
endif()

include(CPack)
