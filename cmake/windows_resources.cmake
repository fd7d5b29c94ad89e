# SPDX-License-Identifier: MIT
# vorlan.exe's version resource and application manifest (Windows 10 and 11,
# long paths, and the process code page), compiled with windres.
#
# Included from the top-level CMakeLists.txt in a Windows build, after the
# target `vorlan`.

enable_language(RC)

# UTF-8 as the process's code page (Windows 10 1903 and later; older ones
# ignore it): the narrow arguments and file names carry every character, not
# only those of the system's ANSI code page. Tested under wine by the
# Windows end-to-end case NamesOutsideTheAnsiCodePage.
set(VORLAN_MANIFEST_CODE_PAGE "
      <activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>")

set(VORLAN_MANIFEST "${PROJECT_BINARY_DIR}/generated/vorlan.manifest")
configure_file("${PROJECT_SOURCE_DIR}/src/system/windows/vorlan.manifest.in" "${VORLAN_MANIFEST}" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/src/system/windows/vorlan.rc.in"
  "${PROJECT_BINARY_DIR}/generated/vorlan.rc" @ONLY)
target_sources(vorlan PRIVATE "${PROJECT_BINARY_DIR}/generated/vorlan.rc")
# windres does not see that the resource script embeds the manifest.
set_property(SOURCE "${PROJECT_BINARY_DIR}/generated/vorlan.rc" APPEND PROPERTY
  OBJECT_DEPENDS "${VORLAN_MANIFEST}")
