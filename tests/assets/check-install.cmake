# Installs the build into a scratch prefix and checks that the editor shows up in a desktop
# menu: the binary, a valid .desktop entry naming it, and its icon in the hicolor theme; and
# that its printing module lies where the installed editor looks for it.
# Called with -DBUILD_DIR=... -DPREFIX=... -DVALIDATE=<desktop-file-validate> -DREADELF=...
# -DPRINT_MODULE=<the module's path from the program's folder, as the editor looks for it>.
cmake_minimum_required(VERSION 3.21)
include(${CMAKE_CURRENT_LIST_DIR}/../dynamicsection.cmake)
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

# The editor starts without the print support and CUPS; its module brings them at the first 印刷.
set(editor "${PREFIX}/bin/corvane-button-editor")
set(module "${PREFIX}/bin/${PRINT_MODULE}")
get_filename_component(module "${module}" ABSOLUTE)
if(NOT EXISTS "${module}")
    message(FATAL_ERROR "the printing module is not where the editor looks for it: ${module}")
endif()
foreach(binary "${editor}" "${module}")
    read_dynamic_section("${binary}" dynamic)
    string(REGEX MATCHALL "\\[(libQt6PrintSupport|libcups)[.]so" printing "${dynamic}")
    if(binary STREQUAL editor AND printing)
        message(FATAL_ERROR "${editor} needs ${printing}")
    elseif(binary STREQUAL module AND NOT printing)
        message(FATAL_ERROR "${module} needs neither the print support nor CUPS: ${dynamic}")
    endif()
endforeach()
