# Printing on the default printer through QtPrintSupport (its CUPS backend on Linux).
target_sources(corvane_output PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/printing.cpp ${CMAKE_CURRENT_LIST_DIR}/printing.h
)
