# SPDX-License-Identifier: MIT
# The Windows release: `cpack -G ZIP` in the windows-x64 build gives
# vorlan-<version>-win64.zip with vorlan.exe, README.txt and the manual as
# vorlan.txt, both texts with CR LF line ends.
#
# Included at the end of the top-level CMakeLists.txt in a Windows build.

get_filename_component(VORLAN_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(VORLAN_MAN_PAGE "${PROJECT_BINARY_DIR}/doc/vorlan.1")
include("${CMAKE_CURRENT_LIST_DIR}/manual.cmake")
vorlan_write_manual("${VORLAN_MAN_PAGE}" windows)

find_program(VORLAN_GROFF groff REQUIRED)
set(VORLAN_MANUAL_TEXT "${PROJECT_BINARY_DIR}/doc/vorlan.txt")
set(VORLAN_README_TEXT "${PROJECT_BINARY_DIR}/doc/README.txt")
add_custom_command(OUTPUT "${VORLAN_MANUAL_TEXT}"
  COMMAND "${CMAKE_COMMAND}" -DINPUT=${VORLAN_MAN_PAGE} -DOUTPUT=${VORLAN_MANUAL_TEXT}
          -DMANUAL=ON -DGROFF=${VORLAN_GROFF} -P "${VORLAN_SOURCE_ROOT}/cmake/windows_text.cmake"
  DEPENDS "${VORLAN_MAN_PAGE}" "${VORLAN_SOURCE_ROOT}/cmake/windows_text.cmake"
  COMMENT "Rendering the manual as text for Windows")
add_custom_command(OUTPUT "${VORLAN_README_TEXT}"
  COMMAND "${CMAKE_COMMAND}" -DINPUT=${VORLAN_SOURCE_ROOT}/README.md
          -DOUTPUT=${VORLAN_README_TEXT} -P "${VORLAN_SOURCE_ROOT}/cmake/windows_text.cmake"
  DEPENDS "${VORLAN_SOURCE_ROOT}/README.md" "${VORLAN_SOURCE_ROOT}/cmake/windows_text.cmake")
add_custom_target(windows_texts ALL DEPENDS "${VORLAN_MANUAL_TEXT}" "${VORLAN_README_TEXT}")

install(TARGETS vorlan RUNTIME DESTINATION .)
install(FILES "${VORLAN_README_TEXT}" "${VORLAN_MANUAL_TEXT}" DESTINATION .)

set(CPACK_GENERATOR "ZIP")
set(CPACK_PACKAGE_NAME "vorlan")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Vorlan developers")
set(CPACK_PACKAGE_FILE_NAME "vorlan-${PROJECT_VERSION}-win64")
set(CPACK_STRIP_FILES ON)
include(CPack)

if(BUILD_TESTING)
  # The zip holds the three files; the texts have CR LF line ends, and the
  # vorlan.exe taken from it runs under wine.
  add_test(NAME windows_zip
    COMMAND sh "${VORLAN_SOURCE_ROOT}/tests/package/zip_test.sh"
            "${CMAKE_BINARY_DIR}" "${PROJECT_VERSION}" "${CMAKE_CPACK_COMMAND}"
            "${VORLAN_SOURCE_ROOT}/scripts/wine-session")
  set_tests_properties(windows_zip PROPERTIES
    ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix")
endif()
