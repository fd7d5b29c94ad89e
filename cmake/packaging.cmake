# SPDX-License-Identifier: MIT
# Installation, the Debian package and the tests that check both.
#
#   cmake --install <build> [--prefix <dir>]   bin/vorlan, share/man/man1/vorlan.1,
#                                              share/doc/vorlan/ (README, licence,
#                                              changelog, examples, the keeper's doc/)
#   cpack --config <build>/CPackConfig.cmake   vorlan_<version>-<revision>_<arch>.deb
#
# Included at the end of the top-level CMakeLists.txt, after the target
# `vorlan` and include(CTest).

include(GNUInstallDirs)

get_filename_component(VORLAN_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
# The manual page names the project version; it is written into the build
# tree from its template.
set(VORLAN_MAN_PAGE "${PROJECT_BINARY_DIR}/doc/vorlan.1")
include("${CMAKE_CURRENT_LIST_DIR}/manual.cmake")
vorlan_write_manual("${VORLAN_MAN_PAGE}" unix)

install(TARGETS vorlan
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${VORLAN_MAN_PAGE}"
  DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${VORLAN_SOURCE_ROOT}/README.md" "${VORLAN_SOURCE_ROOT}/CHANGELOG.md"
              "${VORLAN_SOURCE_ROOT}/LICENSE"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}")
install(DIRECTORY "${VORLAN_SOURCE_ROOT}/examples/"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}/examples")
# The list keeper's documents the README links to, where its links find them.
install(FILES "${VORLAN_SOURCE_ROOT}/doc/guarantees.md" "${VORLAN_SOURCE_ROOT}/doc/interop.md"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}/doc")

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
# The package's own revision, as the first line of doc/changelog.Debian
# gives it: the upstream changelog then is free text, as Debian wants it.
file(STRINGS "${VORLAN_SOURCE_ROOT}/doc/changelog.Debian" VORLAN_DEBIAN_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT VORLAN_DEBIAN_CHANGELOG_TOP MATCHES "^vorlan \\(${PROJECT_VERSION}-([0-9]+)\\)")
  message(FATAL_ERROR "doc/changelog.Debian does not begin with vorlan (${PROJECT_VERSION}-N)")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE "${CMAKE_MATCH_1}")
# Debian files FidoNet software under comm.
set(CPACK_DEBIAN_PACKAGE_SECTION "comm")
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

# The binary needs the C and C++ runtime and minizip. dpkg-shlibdeps
# (package dpkg-dev) works out the exact versions; without it the plain
# names stand.
find_program(VORLAN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VORLAN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6, libminizip1")
endif()

set(CPACK_STRIP_FILES ON)

# The package's staging tree is brought into Debian's shape by a script that
# cpack runs before it packs (the tree of `cmake --install` stays plain):
# - manual pages gzip-compressed (gzip -9n);
# - in the doc directory the changelog as changelog.gz, the package's own as
#   changelog.Debian.gz and, in place of the licence text, the
#   machine-readable copyright file; lintian's overrides for the package;
# - no .comment and .note sections in the binaries (as dh_strip leaves them).
find_program(VORLAN_OBJCOPY NAMES objcopy "${CMAKE_OBJCOPY}")
set(VORLAN_DEBIAN_COPYRIGHT "${VORLAN_SOURCE_ROOT}/doc/copyright")
set(VORLAN_DEBIAN_CHANGELOG "${VORLAN_SOURCE_ROOT}/doc/changelog.Debian")
set(VORLAN_DEBIAN_SHAPE_SCRIPT "${CMAKE_CURRENT_BINARY_DIR}/vorlan_debian_shape.cmake")
file(CONFIGURE OUTPUT "${VORLAN_DEBIAN_SHAPE_SCRIPT}" @ONLY CONTENT [=[
# Written by cmake/packaging.cmake; run by cpack on its staging tree.
function(run_step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}")
  endif()
endfunction()
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
file(GLOB_RECURSE pages "${root}/*/share/man/man*/*.[1-9]")
foreach(page IN LISTS pages)
  run_step(gzip -9nf "${page}")
endforeach()
file(GLOB_RECURSE changelogs "${root}/*/share/doc/vorlan/CHANGELOG.md")
foreach(changelog IN LISTS changelogs)
  get_filename_component(doc "${changelog}" DIRECTORY)
  run_step(gzip -9nf "${changelog}")
  file(RENAME "${changelog}.gz" "${doc}/changelog.gz")
  file(COPY_FILE "@VORLAN_DEBIAN_CHANGELOG@" "${doc}/changelog.Debian")
  run_step(gzip -9nf "${doc}/changelog.Debian")
  file(REMOVE "${doc}/LICENSE")
  file(MAKE_DIRECTORY "${doc}/../../lintian/overrides")
  file(COPY_FILE "@VORLAN_SOURCE_ROOT@/doc/lintian-overrides" "${doc}/../../lintian/overrides/vorlan")
  file(COPY_FILE "@VORLAN_DEBIAN_COPYRIGHT@" "${doc}/copyright")
endforeach()
file(GLOB_RECURSE programs "${root}/*/bin/*")
foreach(program IN LISTS programs)
  run_step("@VORLAN_OBJCOPY@" --remove-section=.comment --remove-section=.note "${program}")
endforeach()
]=])
set(CPACK_PRE_BUILD_SCRIPTS "${VORLAN_DEBIAN_SHAPE_SCRIPT}")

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

  # Both variants of the manual page render without a warning and close
  # every block they open.
  set(VORLAN_WINDOWS_MAN_PAGE "${PROJECT_BINARY_DIR}/doc/vorlan-windows.1")
  vorlan_write_manual("${VORLAN_WINDOWS_MAN_PAGE}" windows)
  add_test(NAME man_page_render
    COMMAND sh "${VORLAN_PACKAGE_TESTS}/man_render_test.sh"
            "${VORLAN_MAN_PAGE}" "${VORLAN_WINDOWS_MAN_PAGE}")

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

  # The hardened release build only: lintian finds no error and no warning in
  # the .deb, and readelf finds the hardening in its binary.
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_BUILD_TYPE STREQUAL "Release"
     AND NOT VORLAN_SANITIZE AND NOT VORLAN_FUZZ)
    add_executable(vorlan_fortify_probe "${VORLAN_PACKAGE_TESTS}/fortify_probe.cc")
    add_test(NAME debian_package_lint
      COMMAND sh "${VORLAN_PACKAGE_TESTS}/lint_test.sh"
              "${CMAKE_BINARY_DIR}" "${CMAKE_CPACK_COMMAND}"
              "$<TARGET_FILE:vorlan_fortify_probe>")
    set_tests_properties(debian_package_lint PROPERTIES RESOURCE_LOCK vorlan_install)
  endif()

  # Both run the install rules of the build tree (cmake --install writes its
  # install_manifest.txt there): one at a time.
  set_tests_properties(debian_package cmake_install PROPERTIES
    RESOURCE_LOCK vorlan_install)
endif()
