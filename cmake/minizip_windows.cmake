# SPDX-License-Identifier: MIT
# minizip's unzip and zip for the Windows build, linked statically: Debian
# ships no mingw-w64 build of it, so its sources come from Debian's zlib
# source package (scripts/fetch-minizip-source, pinned and checksummed) and
# are compiled here against libz-mingw-w64-dev's static zlib, the same zlib version as
# Linux's, so that a packed list is the same bytes on both. vorlan reads and
# writes archives through its own file functions (src/textio/zip_reader.cc,
# src/textio/zip_packer.cc), so minizip's iowin32.c is not needed.
#
# Included from the top-level CMakeLists.txt in a Windows build, after the
# target vorlan_core.

enable_language(C)

set(VORLAN_MINIZIP_SOURCE "${PROJECT_BINARY_DIR}/minizip-source" CACHE PATH
  "Where scripts/fetch-minizip-source puts minizip's sources")
execute_process(
  COMMAND "${PROJECT_SOURCE_DIR}/scripts/fetch-minizip-source" "${VORLAN_MINIZIP_SOURCE}"
  RESULT_VARIABLE vorlan_minizip_fetched)
if(NOT vorlan_minizip_fetched EQUAL 0)
  message(FATAL_ERROR "minizip's sources could not be fetched into ${VORLAN_MINIZIP_SOURCE}")
endif()

# The static zlib: a libz.dll.a found first would make vorlan.exe need zlib1.dll.
find_library(VORLAN_MINGW_ZLIB NAMES libz.a REQUIRED)
find_path(VORLAN_MINGW_ZLIB_INCLUDE zlib.h REQUIRED)

set(vorlan_minizip_dir "${VORLAN_MINIZIP_SOURCE}/minizip")
add_library(vorlan_minizip STATIC
  "${vorlan_minizip_dir}/unzip.c"
  "${vorlan_minizip_dir}/zip.c"
  "${vorlan_minizip_dir}/ioapi.c")
target_include_directories(vorlan_minizip SYSTEM PUBLIC "${vorlan_minizip_dir}"
  "${VORLAN_MINGW_ZLIB_INCLUDE}")
# No password support: encrypted members are refused before they are read,
# and none are written.
target_compile_definitions(vorlan_minizip PRIVATE NOUNCRYPT NOCRYPT)
target_link_libraries(vorlan_minizip PUBLIC "${VORLAN_MINGW_ZLIB}")
target_link_libraries(vorlan_core PUBLIC vorlan_minizip)
