# Read by cpack once per generator (CPACK_PROJECT_CONFIG_FILE): each generator's own
# settings, over the shared ones of packaging.cmake.

if(CPACK_GENERATOR STREQUAL "DEB")
    # Named as Debian names packages: corvane-button-editor_1.0.0_amd64.deb.
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${CPACK_PACKAGE_HOMEPAGE_URL})
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
    # The libraries come from dpkg-shlibdeps; they also name the exact Qt (qt6-base-abi) that
    # the renderer's built-in platform, which uses Qt's private interfaces, was built for.
    # What the linker cannot see is named here: the editor's captions are set in IPA P
    # Gothic, and Qt loads the platform plugins at run time (X11's ships with libqt6gui6,
    # which the libraries already bring; Wayland's does not). Qt's translations make its
    # own dialogs Japanese, but the editor works without.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-wayland")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
    # Below the shared summary, which is the synopsis. Debian's control file has room for
    # one synopsis only, so the Japanese one opens a paragraph of its own.
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[Corvane Button Editor composes one button graphic of 69 x 23 pixels: a
coloured bar with rounded black corners, chosen from twelve built-in
backgrounds, with up to five characters of black text on it, and saves it
as a Windows bitmap or prints it. Its window is in Japanese.

corvane-button draws the same buttons from the command line, byte for byte,
one at a time or a whole list in one run, without a display;
corvane-button-server serves them over HTTP (its systemd unit is not enabled).

ボタン画像エディタとコマンドライン描画ツール
69 x 23 ピクセルのボタン画像を作ります。十二色の背景から一つを選び、
五文字までの黒い文字を載せ、ビットマップで保存するか印刷します。
corvane-button は同じボタンをコマンドラインから描き、
corvane-button-server は HTTP で配信します。]=])
endif()

if(CPACK_GENERATOR STREQUAL "ZIP")
    # One top folder, named as the installer names the program's folder.
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-windows-x64")
endif()

if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-windows-x64-setup")
    # A 64-bit installer for the 64-bit programs, under "Program Files". (Debian's nsis has
    # the 64-bit stubs; the 32-bit ones would also need a 32-bit Wine to be tested.)
    # FileFunc gives GetSize and GetOptions.
    set(CPACK_NSIS_DEFINES "Target amd64-unicode\n!include \"FileFunc.nsh\"")
    # With a certificate, makensis signs the uninstaller it writes into the installer.
    include(${CMAKE_CURRENT_LIST_DIR}/../cmake/signsettings.cmake)
    if(sign_command)
        list(JOIN sign_command "\" \"" quoted)
        string(APPEND CPACK_NSIS_DEFINES "\n!uninstfinalize '\"${quoted}\" -in \"%1\" -out \"%1.signed\" && mv \"%1.signed\" \"%1\"' = 0")
    endif()
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    # Programs and Features shows the editor's icon beside the entry.
    set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\corvane-button-editor.exe")
    set(CPACK_NSIS_URL_INFO_ABOUT ${CPACK_PACKAGE_HOMEPAGE_URL})
    set(CPACK_NSIS_CONTACT ${CPACK_PACKAGE_CONTACT})
endif()
