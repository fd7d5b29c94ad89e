# SPDX-License-Identifier: MIT
# The Windows release: `cpack -G ZIP` in the windows-x64 build gives
# vorlan-<version>-win64.zip and its .sha256, with vorlan.exe and, as CR LF
# texts for a Windows user: README.txt (doc/README-windows.txt), the manual
# for Windows as vorlan.txt, LICENSE.txt and CHANGELOG.txt.
#
# Included at the end of the top-level CMakeLists.txt in a Windows build.

get_filename_component(VORLAN_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(VORLAN_MAN_PAGE "${PROJECT_BINARY_DIR}/doc/vorlan.1")
include("${CMAKE_CURRENT_LIST_DIR}/manual.cmake")
vorlan_write_manual("${VORLAN_MAN_PAGE}" windows)
# The README names the version.
configure_file("${VORLAN_SOURCE_ROOT}/doc/README-windows.txt"
  "${PROJECT_BINARY_DIR}/doc/README-windows.txt" @ONLY)

find_program(VORLAN_GROFF groff REQUIRED)
set(VORLAN_WINDOWS_TEXT_SCRIPT "${VORLAN_SOURCE_ROOT}/cmake/windows_text.cmake")
set(VORLAN_WINDOWS_TEXTS)
# vorlan_windows_text(<name> <input> [MANUAL]): <name> in the zip, with CR LF.
function(vorlan_windows_text name input)
  set(output "${PROJECT_BINARY_DIR}/doc/${name}")
  set(manual OFF)
  if(ARGN STREQUAL "MANUAL")
    set(manual ON)
  endif()
  add_custom_command(OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -DINPUT=${input} -DOUTPUT=${output}
            -DMANUAL=${manual} -DGROFF=${VORLAN_GROFF} -P "${VORLAN_WINDOWS_TEXT_SCRIPT}"
    DEPENDS "${input}" "${VORLAN_WINDOWS_TEXT_SCRIPT}"
    COMMENT "Writing ${name} for Windows")
  set(VORLAN_WINDOWS_TEXTS ${VORLAN_WINDOWS_TEXTS} "${output}" PARENT_SCOPE)
endfunction()
vorlan_windows_text(vorlan.txt "${VORLAN_MAN_PAGE}" MANUAL)
vorlan_windows_text(README.txt "${PROJECT_BINARY_DIR}/doc/README-windows.txt")
vorlan_windows_text(LICENSE.txt "${VORLAN_SOURCE_ROOT}/LICENSE")
vorlan_windows_text(CHANGELOG.txt "${VORLAN_SOURCE_ROOT}/CHANGELOG.md")
add_custom_target(windows_texts ALL DEPENDS ${VORLAN_WINDOWS_TEXTS})

install(TARGETS vorlan RUNTIME DESTINATION .)
install(FILES ${VORLAN_WINDOWS_TEXTS} DESTINATION .)

set(CPACK_GENERATOR "ZIP")
set(CPACK_PACKAGE_NAME "vorlan")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Vorlan developers")
set(CPACK_PACKAGE_FILE_NAME "vorlan-${PROJECT_VERSION}-win64")
# vorlan-<version>-win64.zip.sha256 beside the zip.
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(BUILD_TESTING)
  # The zip holds the program with its version resource and the texts, with
  # CR LF line ends and no Unix-only text in the manual; the vorlan.exe taken
  # from it runs under wine.
  add_test(NAME windows_zip
    COMMAND sh "${VORLAN_SOURCE_ROOT}/tests/package/zip_test.sh"
            "${CMAKE_BINARY_DIR}" "${PROJECT_VERSION}" "${CMAKE_CPACK_COMMAND}"
            "${VORLAN_SOURCE_ROOT}/scripts/wine-session")
  set_tests_properties(windows_zip PROPERTIES
    ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix")
endif()
