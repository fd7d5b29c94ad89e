# SPDX-License-Identifier: MIT
# Unit tests of the Windows build: GoogleTest built from Debian's source
# package with the cross compiler, the tests run under wine with a prefix
# inside the build tree.
set(VORLAN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for the target")
if(NOT EXISTS ${VORLAN_GOOGLETEST_SOURCE}/CMakeLists.txt)
  if(VORLAN_REQUIRE_TESTS)
    message(FATAL_ERROR "No GoogleTest sources in ${VORLAN_GOOGLETEST_SOURCE} (Debian: googletest)")
  endif()
  return()
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
# GoogleTest's own sources are not held to this project's warning flags.
set_property(DIRECTORY PROPERTY COMPILE_OPTIONS "")
add_subdirectory(${VORLAN_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_property(DIRECTORY PROPERTY COMPILE_OPTIONS -Wall -Wextra -Wpedantic $<$<BOOL:${VORLAN_WERROR}>:-Werror>)
set(GTest_FOUND TRUE)

find_program(VORLAN_WINE wine)
set(VORLAN_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(VORLAN_WINE_RUN ${CMAKE_COMMAND} -E env WINEPREFIX=${VORLAN_WINE_PREFIX} WINEDEBUG=-all
  ${PROJECT_SOURCE_DIR}/scripts/wine-session run)

# Runs the test program under wine: once in UTC for all its tests, once in a
# zone with summer time for the tests that need one.
function(add_windows_unit_tests target)
  if(NOT VORLAN_WINE)
    message(WARNING "wine not found: ${target} is built but not run")
    return()
  endif()
  add_test(NAME ${target}_wine COMMAND ${VORLAN_WINE_RUN} $<TARGET_FILE:${target}>)
  set_tests_properties(${target}_wine PROPERTIES ENVIRONMENT TZ=UTC)
  add_test(NAME ${target}_wine_summer_time
    COMMAND ${VORLAN_WINE_RUN} $<TARGET_FILE:${target}> --gtest_filter=StampOfZoneTest.*)
  set_tests_properties(${target}_wine_summer_time PROPERTIES ENVIRONMENT TZ=Europe/Berlin)
endfunction()
