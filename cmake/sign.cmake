# Signs the Windows program files with Authenticode (Debian's osslsigncode) when a certificate
# is given, run by cpack: before packing, every .exe and .dll of the packages' folder; after,
# the installer. Without a certificate it does nothing and the packages stay unsigned.
# The settings are signsettings.cmake's.

include(${CMAKE_CURRENT_LIST_DIR}/signsettings.cmake)
if(NOT sign_command)
    return()
endif()

if(DEFINED CPACK_PACKAGE_FILES)
    set(files ${CPACK_PACKAGE_FILES})
    list(FILTER files INCLUDE REGEX "\\.exe$")
else()
    file(GLOB_RECURSE files "${CPACK_TEMPORARY_DIRECTORY}/*.exe" "${CPACK_TEMPORARY_DIRECTORY}/*.dll")
endif()
foreach(file IN LISTS files)
    execute_process(COMMAND ${sign_command} -in "${file}" -out "${file}.signed"
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        file(REMOVE "${file}.signed")
        message(FATAL_ERROR "Signing ${file} failed: ${output}")
    endif()
    file(RENAME "${file}.signed" "${file}")
endforeach()
