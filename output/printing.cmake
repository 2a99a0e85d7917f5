# Printing on the default printer through QtPrintSupport (its CUPS backend on Linux, the
# Windows print spooler on Windows), built into a module of its own that the editor loads at
# the first 印刷: the print support and CUPS then cost its start-up nothing. The tests link
# the printing code directly.
add_library(corvane_printing STATIC
    ${CMAKE_CURRENT_LIST_DIR}/printing.cpp ${CMAKE_CURRENT_LIST_DIR}/printing.h
    ${CMAKE_CURRENT_LIST_DIR}/printservice.h
)
set_target_properties(corvane_printing PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(corvane_printing PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(corvane_printing PUBLIC Qt6::Gui Qt6::PrintSupport)
if(WIN32)
    target_sources(corvane_printing PRIVATE ${CMAKE_CURRENT_LIST_DIR}/winprintservice.cpp)
else()
    # Qt drops what CUPS answers to the job; the CUPS library itself still tells.
    target_sources(corvane_printing PRIVATE ${CMAKE_CURRENT_LIST_DIR}/cupsprintservice.cpp)
    find_package(Cups REQUIRED)
    target_link_libraries(corvane_printing PRIVATE Cups::Cups)
endif()

add_library(corvane-printing MODULE
    ${CMAKE_CURRENT_LIST_DIR}/printentry.cpp ${CMAKE_CURRENT_LIST_DIR}/printentry.h
)
set_target_properties(corvane-printing PROPERTIES PREFIX "")
target_link_libraries(corvane-printing PRIVATE corvane_printing)

# Windows finds a module beside the program; elsewhere it has a folder of the program's own,
# one level below lib/<program>, so that packaging does not take it for a system library that
# needs ldconfig.
if(WIN32)
    set(CORVANE_PRINT_MODULE_INSTALL_DIR ${CMAKE_INSTALL_BINDIR})
else()
    set(CORVANE_PRINT_MODULE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/corvane-button-editor/modules)
endif()
install(TARGETS corvane-printing LIBRARY DESTINATION ${CORVANE_PRINT_MODULE_INSTALL_DIR})
# The loader finds the installed module from the program's folder, wherever the prefix is.
file(RELATIVE_PATH CORVANE_PRINT_MODULE_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${CORVANE_PRINT_MODULE_INSTALL_DIR})
if(CORVANE_PRINT_MODULE_FROM_BINDIR STREQUAL "")
    set(CORVANE_PRINT_MODULE_FROM_BINDIR .)
endif()
# The install test looks for the module there too.
set(CORVANE_PRINT_MODULE_FROM_BINDIR ${CORVANE_PRINT_MODULE_FROM_BINDIR} PARENT_SCOPE)

# The loader, in the library the editor links, needs neither the print support nor CUPS.
target_sources(corvane_output PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/printmodule.cpp ${CMAKE_CURRENT_LIST_DIR}/printmodule.h
    ${CMAKE_CURRENT_LIST_DIR}/printentry.h
)
target_compile_definitions(corvane_output PRIVATE
    CORVANE_PRINT_MODULE_FILE="$<TARGET_FILE_NAME:corvane-printing>"
    CORVANE_PRINT_MODULE_DIR="${CORVANE_PRINT_MODULE_FROM_BINDIR}"
)
