# Printing on the default printer through QtPrintSupport (its CUPS backend on Linux).
target_sources(corvane_output PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/printing.cpp ${CMAKE_CURRENT_LIST_DIR}/printing.h
)
# Qt drops what CUPS answers to the job; the CUPS library itself still tells.
find_package(Cups REQUIRED)
target_link_libraries(corvane_output PRIVATE Cups::Cups)
