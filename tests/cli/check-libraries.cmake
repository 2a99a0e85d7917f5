# Fails when the renderer links or loads a library it must not: it draws without a window and
# never prints, so Widgets, PrintSupport and CUPS would cost every start for nothing.
# Called with -DBINARY=... -DREADELF=... -DLINKED=<the libraries it links, comma-separated>.
cmake_minimum_required(VERSION 3.21)
include(${CMAKE_CURRENT_LIST_DIR}/../dynamicsection.cmake)
set(forbidden "Widgets|PrintSupport|[Cc]ups")

# The linker drops an unused library by itself (--as-needed), so the link line needs its own
# check: a use added later would otherwise bring the library back unnoticed.
string(REPLACE "," ";" linked "${LINKED}")
if(linked STREQUAL "")
    message(FATAL_ERROR "no linked libraries given")
endif()
foreach(library IN LISTS linked)
    if(library MATCHES "^(Qt6?::(${forbidden})|Cups::Cups)$")
        message(FATAL_ERROR "the renderer links ${library}")
    endif()
endforeach()

read_dynamic_section("${BINARY}" dynamic)
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" needed "${dynamic}")
if(needed STREQUAL "")
    message(FATAL_ERROR "no NEEDED entries in ${BINARY}: ${dynamic}")
endif()
foreach(entry IN LISTS needed)
    if(entry MATCHES "\\[(libQt6(Widgets|PrintSupport)|libcups)[.]so")
        message(FATAL_ERROR "${BINARY} needs ${CMAKE_MATCH_1}: ${entry}")
    endif()
endforeach()
