# What makes the programs Windows programs: the editor in the GUI subsystem, the resource
# scripts, and an install folder that runs as it stands, from which the packages are made: the
# programs, the Qt libraries and plugins they load, the compiler's runtime, the Japanese font,
# Qt's Japanese texts and the licences of all of these. Nothing else goes in.

set_target_properties(corvane-button-editor PROPERTIES WIN32_EXECUTABLE ON)
foreach(program IN ITEMS corvane-button-editor corvane-button corvane-printing)
    target_sources(${program} PRIVATE $<TARGET_OBJECTS:${program}_resources>)
endforeach()

# The libraries and plugins go in without their symbol tables, which only debuggers read
# (they were a third of the shipped size); the loader needs their export tables only. Qt finds
# its plugins beside the program, one folder per kind. The renderer draws on the offscreen
# platform, the editor on the windows one.
set(shipped_dir ${PROJECT_BINARY_DIR}/shipped)
set(shipped)
function(corvane_ship source destination)
    get_filename_component(name ${source} NAME)
    set(stripped ${shipped_dir}/${destination}/${name})
    add_custom_command(OUTPUT ${stripped}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${shipped_dir}/${destination}
        COMMAND ${CMAKE_STRIP} --strip-all -o ${stripped} ${source}
        DEPENDS ${source}
        VERBATIM)
    install(FILES ${stripped} DESTINATION ${destination})
    set(shipped ${shipped} ${stripped} PARENT_SCOPE)
endfunction()

foreach(qt_library IN ITEMS Core Gui Widgets PrintSupport)
    get_target_property(location Qt6::${qt_library} IMPORTED_LOCATION_RELEASE)
    corvane_ship(${location} ${CMAKE_INSTALL_BINDIR})
endforeach()
foreach(plugin IN ITEMS
        platforms:QWindowsIntegrationPlugin platforms:QOffscreenIntegrationPlugin
        styles:QWindowsVistaStylePlugin imageformats:QICOPlugin)
    string(REPLACE ":" ";" plugin ${plugin})
    list(GET plugin 0 kind)
    list(GET plugin 1 target)
    get_target_property(location Qt6::${target} IMPORTED_LOCATION_RELEASE)
    corvane_ship(${location} ${CMAKE_INSTALL_BINDIR}/${kind})
endforeach()

# The compiler's runtime, which Qt's libraries link; Debian's posix-thread mingw-w64 keeps it
# here.
string(REGEX MATCH "^[0-9]+" gcc_major "${CMAKE_CXX_COMPILER_VERSION}")
set(runtime_dirs /usr/lib/gcc/x86_64-w64-mingw32/${gcc_major}-posix /usr/x86_64-w64-mingw32/lib)
foreach(dll IN ITEMS libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    find_file(CORVANE_RUNTIME_${dll} ${dll} PATHS ${runtime_dirs} NO_DEFAULT_PATH
              NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    corvane_ship(${CORVANE_RUNTIME_${dll}} ${CMAKE_INSTALL_BINDIR})
endforeach()
add_custom_target(corvane_shipped_libraries ALL DEPENDS ${shipped})

# A Windows without Japanese fonts still shows the captions and the text box: the editor loads
# IPA P Gothic from here (the IPA font licence allows passing it on).
set(CORVANE_IPA_P_GOTHIC "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"
    CACHE FILEPATH "IPA P Gothic, shipped with the Windows programs")
if(NOT EXISTS "${CORVANE_IPA_P_GOTHIC}")
    message(FATAL_ERROR "IPA P Gothic not found at ${CORVANE_IPA_P_GOTHIC}: "
        "install fonts-ipafont-gothic")
endif()
install(FILES ${CORVANE_IPA_P_GOTHIC} DESTINATION ${CMAKE_INSTALL_BINDIR}/fonts)

# Qt's own dialogs in Japanese, from the host's Qt of the same version; qt.conf beside the
# programs tells Qt where they and the plugins are.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/qt.conf DESTINATION ${CMAKE_INSTALL_BINDIR})
find_file(CORVANE_QT_JAPANESE qtbase_ja.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
install(FILES ${CORVANE_QT_JAPANESE} DESTINATION translations)

# The licences of what is shipped, from Debian's copies.
set(licences
    "/usr/share/common-licenses/LGPL-3:Qt-LGPL-3.txt"
    "/usr/share/common-licenses/GPL-3:GPL-3.txt"
    "/usr/share/doc/fonts-bebas-neue/copyright:BebasNeue-OFL-1.1.txt"
    "/usr/share/doc/fonts-ipafont-gothic/copyright:IPAfont-IPA-1.0.txt"
    "/usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright:GCC-runtime.txt"
    "/usr/share/doc/mingw-w64-x86-64-dev/copyright:mingw-w64-winpthreads.txt"
    "/usr/share/doc/libz-mingw-w64-dev/copyright:zlib.txt")
foreach(licence IN LISTS licences)
    string(REPLACE ":" ";" licence ${licence})
    list(GET licence 0 source)
    list(GET licence 1 name)
    if(NOT EXISTS ${source})
        message(FATAL_ERROR "Licence text ${source} is missing")
    endif()
    install(FILES ${source} DESTINATION licences RENAME ${name})
endforeach()

# The third-party code inside Qt's DLLs, with the notices from the Qt source that was built:
# what its configure summary names as bundled ("Using system ... no"), and what Qt Core and
# Qt Gui always carry. The licence statement lists each, and a test holds it against the
# summary.
get_filename_component(CORVANE_QT_PREFIX "${Qt6_DIR}/../../.." ABSOLUTE)
set(CORVANE_QT_SUMMARY "${CORVANE_QT_PREFIX}/config.summary")
set(qt_third_party zlib double-conversion blake2 pcre2 freetype harfbuzz-ng libpng md4c
    easing tinycbor rfc6234 sha3 icc)
foreach(library IN LISTS qt_third_party)
    set(notices "${CORVANE_QT_PREFIX}/notices/${library}")
    file(GLOB notice_files "${notices}/*")
    list(FILTER notice_files EXCLUDE REGEX "/qt_attribution\\.json$")
    if(NOT notice_files)
        message(FATAL_ERROR "Qt's notices for ${library} are missing in ${notices}: "
            "scripts/windows-qt.sh keeps them")
    endif()
    install(FILES ${notice_files} DESTINATION licences/Qt-3rdparty/${library})
endforeach()
# The Debian source the Qt DLLs were built from, named exactly in the statement (the LGPL's
# pointer to the corresponding source): scripts/windows-qt.sh builds the original source of the
# host's qt6-base-dev version, and keeps each version's build apart.
execute_process(COMMAND dpkg-query -W "-f=\${Version}" qt6-base-dev
                OUTPUT_VARIABLE CORVANE_QT_DEBIAN_VERSION RESULT_VARIABLE status)
string(REGEX MATCH "^[0-9.]+" upstream "${CORVANE_QT_DEBIAN_VERSION}")
if(NOT status EQUAL 0 OR NOT upstream STREQUAL Qt6_VERSION)
    message(FATAL_ERROR "The Windows Qt is ${Qt6_VERSION}, but Debian's qt6-base-dev is "
        "'${CORVANE_QT_DEBIAN_VERSION}': the licence statement could not name its source")
endif()
string(REPLACE "+" "%2B" CORVANE_QT_DEBIAN_VERSION_URL "${CORVANE_QT_DEBIAN_VERSION}")
# The original tarball's version: the Debian revision dropped.
string(REGEX REPLACE "-[^-]*$" "" CORVANE_QT_DEBIAN_UPSTREAM "${CORVANE_QT_DEBIAN_VERSION}")
# The program's own statement, which lists all of these, beside the folders.
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/licences.txt.in
               ${PROJECT_BINARY_DIR}/packaging/licences.txt @ONLY)
set(CORVANE_LICENCES ${PROJECT_BINARY_DIR}/packaging/licences.txt)
install(FILES ${CORVANE_LICENCES} DESTINATION .)
