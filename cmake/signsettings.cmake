# The signing settings, read by cpack's scripts (sign.cmake, and generators.cmake for the
# uninstaller): the CMake cache variables of the same names (packaging.cmake passes them on as
# CPACK_CORVANE_SIGN_...) or else the environment.
#   CORVANE_SIGN_PKCS12         the PKCS#12 file with the certificate and its private key
#   CORVANE_SIGN_PASSWORD_FILE  a file holding its password (not the password itself, which
#                               would show in the process list)
#   CORVANE_SIGN_TIMESTAMP_URL  an RFC 3161 time-stamping service, optional; without one a
#                               signature counts only while its certificate is valid
# Sets sign_command, the osslsigncode command without its -in and -out, or leaves it empty
# when no certificate is given.
set(sign_command)
foreach(setting IN ITEMS PKCS12 PASSWORD_FILE TIMESTAMP_URL)
    set(sign_${setting} "${CPACK_CORVANE_SIGN_${setting}}")
    if(sign_${setting} STREQUAL "" AND DEFINED ENV{CORVANE_SIGN_${setting}})
        set(sign_${setting} "$ENV{CORVANE_SIGN_${setting}}")
    endif()
endforeach()
if(sign_PKCS12 STREQUAL "")
    return()
endif()
if(NOT EXISTS "${sign_PKCS12}" OR NOT EXISTS "${sign_PASSWORD_FILE}")
    message(FATAL_ERROR "Signing needs the PKCS#12 file (${sign_PKCS12}) and its password "
        "file (CORVANE_SIGN_PASSWORD_FILE: '${sign_PASSWORD_FILE}'); one is missing")
endif()
find_program(osslsigncode osslsigncode)
if(NOT osslsigncode)
    message(FATAL_ERROR "Signing needs osslsigncode (Debian's package osslsigncode)")
endif()
set(sign_command "${osslsigncode}" sign -pkcs12 "${sign_PKCS12}" -readpass "${sign_PASSWORD_FILE}"
    -h sha256 -n "${CPACK_CORVANE_SIGN_DESCRIPTION}" -i "${CPACK_PACKAGE_HOMEPAGE_URL}")
if(NOT sign_TIMESTAMP_URL STREQUAL "")
    list(APPEND sign_command -ts "${sign_TIMESTAMP_URL}")
endif()

