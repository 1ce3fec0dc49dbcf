# The Windows build, cross-built on Linux with cmake/mingw-w64.cmake:
# a ready-to-run folder with a zip of it, and the tests under Wine.

# Everything kartei.exe needs at run time besides Windows itself.
set(KARTEI_QT_BIN ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS})
set(KARTEI_QT_PLUGINS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS})
set(KARTEI_MINGW_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE pfad OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${pfad}" OR NOT EXISTS "${pfad}")
    message(FATAL_ERROR "${dll} nicht gefunden (${CMAKE_CXX_COMPILER})")
  endif()
  get_filename_component(pfad "${pfad}" REALPATH)
  list(APPEND KARTEI_MINGW_DLLS ${pfad})
endforeach()
find_file(KARTEI_QT_DEUTSCH qtbase_de.qm PATHS /usr/share/qt6/translations NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_program(KARTEI_STRIP NAMES ${CMAKE_STRIP} x86_64-w64-mingw32-strip REQUIRED)
find_program(KARTEI_ZIP zip REQUIRED)

# build/…/kartei: the folder as a user unpacks it, and kartei.zip.
set(KARTEI_MAPPE ${CMAKE_BINARY_DIR}/kartei)
set(KARTEI_ZIPDATEI ${CMAKE_BINARY_DIR}/kartei.zip)
add_custom_target(kartei_mappe ALL
  COMMAND ${CMAKE_COMMAND}
          -DMAPPE=${KARTEI_MAPPE} -DZIPDATEI=${KARTEI_ZIPDATEI}
          -DPROGRAMM=$<TARGET_FILE:kartei>
          "-DDLLS=$<TARGET_FILE:Qt6::Core>;$<TARGET_FILE:Qt6::Gui>;$<TARGET_FILE:Qt6::Widgets>;${KARTEI_MINGW_DLLS}"
          -DPLUGINS=${KARTEI_QT_PLUGINS} -DDEUTSCH=${KARTEI_QT_DEUTSCH}
          -DSTRIP=${KARTEI_STRIP} -DZIP=${KARTEI_ZIP}
          -P ${CMAKE_CURRENT_LIST_DIR}/WindowsMappe.cmake
  DEPENDS kartei
  BYPRODUCTS ${KARTEI_ZIPDATEI}
  COMMENT "Ordner ${KARTEI_MAPPE} und ${KARTEI_ZIPDATEI}"
  VERBATIM)

if(NOT BUILD_TESTING OR NOT CMAKE_CROSSCOMPILING)
  return()
endif()

# Tests run under Wine, in a Wine prefix of their own in the build folder.
set(KARTEI_UNTER_WINE ON)
find_program(KARTEI_WINE wine REQUIRED)
find_program(KARTEI_WINESERVER wineserver REQUIRED)
# Tahoma (and Marlett for the title bar buttons), as Windows has them: Wine's,
# put where Windows keeps its fonts (Debian's wine64 does not find its own).
find_path(KARTEI_WINE_SCHRIFTEN tahoma.ttf PATHS /usr/share/wine/fonts NO_CMAKE_FIND_ROOT_PATH REQUIRED)
# Offscreen, Qt for Windows reads the fonts of one folder: Wine's.
set(KARTEI_SCHRIFTEN_OFFSCREEN Z:${KARTEI_WINE_SCHRIFTEN})
set(KARTEI_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
set(KARTEI_WINEPATH "${KARTEI_QT_BIN}")
foreach(dll ${KARTEI_MINGW_DLLS})
  get_filename_component(ordner ${dll} DIRECTORY)
  string(APPEND KARTEI_WINEPATH ";${ordner}")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine.sh.in ${CMAKE_BINARY_DIR}/wine.sh @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR bash;${CMAKE_BINARY_DIR}/wine.sh)

# GoogleTest from Debian's source, built with this compiler.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
