# SPDX-License-Identifier: MIT
# Installation, the Debian package and the tests that check both.
#
#   cmake --install <build> [--prefix <dir>]   bin/vorlan, share/man/man1/vorlan.1
#   cpack --config <build>/CPackConfig.cmake   vorlan_<version>_<arch>.deb
#
# Included at the end of the top-level CMakeLists.txt, after the target
# `vorlan` and include(CTest).

include(GNUInstallDirs)

get_filename_component(VORLAN_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
# The manual page names the project version; it is written into the build
# tree from its template.
set(VORLAN_MAN_PAGE "${PROJECT_BINARY_DIR}/doc/vorlan.1")
configure_file("${VORLAN_SOURCE_ROOT}/doc/vorlan.1.in" "${VORLAN_MAN_PAGE}" @ONLY)

install(TARGETS vorlan
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${VORLAN_MAN_PAGE}"
  DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# ---------------------------------------------------------------------------
# Debian package
# ---------------------------------------------------------------------------

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "vorlan")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Vorlan developers")
set(CPACK_PACKAGE_CONTACT "Vorlan developers <vorlan@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "convert FidoNet 3d pointlists into 4d pointlists")
# Debian shows the long description as written: lines below 80 columns, an
# empty line between paragraphs.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Vorlan reads a FidoNet pointlist in the 3d form, where every boss node"
  "is given by a Host line carrying its own address, and writes the same"
  "points as a 4d pointlist: each boss under a Host line of its real net,"
  "followed by one Point line per point."
  ""
  "Optionally it takes the nets and the boss entries from one region of a"
  "nodelist, and drops bosses that the nodelist does not list and points"
  "that cannot be matched to a boss. Options put the point sysop's name in"
  "place of the point address, or rewrite the phone fields of points that"
  "share their boss's phone number."
  ""
  "Of the files matching a pattern the newest is taken, so a nightly cron"
  "job converts the lists as they arrive.")

set(CPACK_DEBIAN_PACKAGE_NAME "vorlan")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")

find_program(VORLAN_DPKG dpkg)
if(VORLAN_DPKG)
  execute_process(
    COMMAND "${VORLAN_DPKG}" --print-architecture
    OUTPUT_VARIABLE VORLAN_DEB_ARCH
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE VORLAN_DPKG_RESULT)
  if(VORLAN_DPKG_RESULT EQUAL 0 AND VORLAN_DEB_ARCH)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${VORLAN_DEB_ARCH}")
  endif()
endif()

# The binary needs the C and C++ runtime only. dpkg-shlibdeps (package
# dpkg-dev) works out the exact versions; without it the plain names stand.
find_program(VORLAN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VORLAN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()

set(CPACK_STRIP_FILES ON)

# Debian keeps manual pages gzip-compressed (gzip -9n). The install tree of
# `cmake --install` keeps the plain vorlan.1; only the package's staging tree
# gets the compressed one, through this script run by cpack before it packs.
set(VORLAN_GZIP_MAN_SCRIPT "${CMAKE_CURRENT_BINARY_DIR}/vorlan_gzip_man_pages.cmake")
file(CONFIGURE OUTPUT "${VORLAN_GZIP_MAN_SCRIPT}" @ONLY CONTENT [=[
# Written by cmake/packaging.cmake; run by cpack on its staging tree.
file(GLOB_RECURSE _vorlan_man_pages
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man*/*.[1-9]")
foreach(_page IN LISTS _vorlan_man_pages)
  execute_process(COMMAND gzip -9nf "${_page}" RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${_page}")
  endif()
endforeach()
]=])
set(CPACK_PRE_BUILD_SCRIPTS "${VORLAN_GZIP_MAN_SCRIPT}")

include(CPack)

# ---------------------------------------------------------------------------
# Tests
# ---------------------------------------------------------------------------

if(BUILD_TESTING)
  set(VORLAN_PACKAGE_TESTS "${VORLAN_SOURCE_ROOT}/tests/package")

  # The manual page renders without a single groff warning, and names the
  # same version as the binary's banner.
  add_test(NAME man_page_lint
    COMMAND sh "${VORLAN_PACKAGE_TESTS}/man_lint.sh"
            "${VORLAN_MAN_PAGE}" "$<TARGET_FILE:vorlan>" "${PROJECT_VERSION}")

  # Every message the binary writes in a set of runs is one that the manual
  # page lists under DIAGNOSTICS.
  add_test(NAME man_page_messages
    COMMAND sh "${VORLAN_PACKAGE_TESTS}/man_messages_test.sh"
            "${VORLAN_MAN_PAGE}" "$<TARGET_FILE:vorlan>")

  # cpack builds the .deb; it holds the binary and the manual page, and the
  # binary unpacked from it converts the sample lists.
  add_test(NAME debian_package
    COMMAND sh "${VORLAN_PACKAGE_TESTS}/package_test.sh"
            "${CMAKE_BINARY_DIR}" "${VORLAN_SOURCE_ROOT}" "${PROJECT_VERSION}"
            "${VORLAN_MAN_PAGE}" "${CMAKE_CPACK_COMMAND}")

  # cmake --install puts the binary and the manual page under the prefix.
  add_test(NAME cmake_install
    COMMAND sh "${VORLAN_PACKAGE_TESTS}/install_test.sh"
            "${CMAKE_BINARY_DIR}" "${VORLAN_SOURCE_ROOT}" "${VORLAN_MAN_PAGE}"
            "${CMAKE_COMMAND}")

  # Both run the install rules of the build tree (cmake --install writes its
  # install_manifest.txt there): one at a time.
  set_tests_properties(debian_package cmake_install PROPERTIES
    RESOURCE_LOCK vorlan_install)
endif()
