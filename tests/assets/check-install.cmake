# Installs the build into a scratch prefix and checks that the editor shows up in a desktop
# menu: the binary, a valid .desktop entry naming it, and its icon in the hicolor theme.
# Called with -DBUILD_DIR=... -DPREFIX=... -DVALIDATE=<desktop-file-validate>.
cmake_minimum_required(VERSION 3.21)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(desktop "${PREFIX}/share/applications/corvane-button-editor.desktop")
set(icon "${PREFIX}/share/icons/hicolor/32x32/apps/corvane-button-editor.png")
foreach(path "${PREFIX}/bin/corvane-button-editor" "${desktop}" "${icon}")
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()

execute_process(COMMAND "${VALIDATE}" "${desktop}" RESULT_VARIABLE result
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()

# The menu finds the program and the icon by these names.
file(STRINGS "${desktop}" lines ENCODING UTF-8)
foreach(expected "Exec=corvane-button-editor" "Icon=corvane-button-editor"
                 "Name=Corvane Button Editor")
    list(FIND lines "${expected}" found)
    if(found LESS 0)
        message(FATAL_ERROR "${desktop} lacks ${expected}")
    endif()
endforeach()
list(FILTER lines INCLUDE REGEX "^Name\\[ja\\]=.+")
if(lines STREQUAL "")
    message(FATAL_ERROR "${desktop} has no Japanese name")
endif()

file(READ "${icon}" signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${icon} is not a PNG")
endif()
