# read_dynamic_section(BINARY VAR): sets VAR to what `readelf --dynamic` prints for BINARY, the
# libraries it needs among it; stops the check when readelf fails. READELF names the tool.
function(read_dynamic_section binary var)
    execute_process(COMMAND "${READELF}" --dynamic "${binary}" RESULT_VARIABLE result
                    OUTPUT_VARIABLE dynamic ERROR_VARIABLE error)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${READELF} failed on ${binary}: ${error}")
    endif()
    set(${var} "${dynamic}" PARENT_SCOPE)
endfunction()
