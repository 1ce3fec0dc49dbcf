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
find_program(KARTEI_WIXL wixl REQUIRED)
find_program(KARTEI_WIXL_HEAT wixl-heat REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The licences of what the folder bundles, as windows.sh gathered them from
# the Qt build (cmake/qt_bestandteile.py).
set(KARTEI_QT_LIZENZEN ${QT6_INSTALL_PREFIX}/kartei-lizenzen)
if(NOT EXISTS ${KARTEI_QT_LIZENZEN}/bestandteile.json)
  message(FATAL_ERROR "${QT6_INSTALL_PREFIX} hat keine Lizenzangaben (kartei-lizenzen/): Qt mit ./windows.sh neu bauen")
endif()
set(KARTEI_LIESMICH ${CMAKE_BINARY_DIR}/LIESMICH.txt)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/LIESMICH.txt.in ${KARTEI_LIESMICH} @ONLY NEWLINE_STYLE CRLF)
set(KARTEI_LIZENZEN ${CMAKE_BINARY_DIR}/LIZENZEN.txt)
set(kartei_qt_dateien Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll)
list(JOIN kartei_qt_dateien "," kartei_qt_dateien)
set(kartei_weitere translations/qtbase_de.qm=${KARTEI_QT_DEUTSCH})
foreach(dll ${KARTEI_MINGW_DLLS})
  get_filename_component(name ${dll} NAME)
  list(APPEND kartei_weitere ${name}=${dll})
endforeach()

# build/…/kartei: the folder as a user unpacks it, and kartei.zip.
set(KARTEI_MAPPE ${CMAKE_BINARY_DIR}/kartei)
set(KARTEI_ZIPDATEI ${CMAKE_BINARY_DIR}/kartei.zip)
set(KARTEI_MSI ${CMAKE_BINARY_DIR}/kartei-${PROJECT_VERSION}.msi)
set(KARTEI_WXS ${PROJECT_SOURCE_DIR}/packaging/windows/kartei.wxs)
set(KARTEI_MSI_SH ${PROJECT_SOURCE_DIR}/packaging/windows/msi.sh)
set(KARTEI_ICO ${PROJECT_SOURCE_DIR}/ui/symbol/kartei.ico)
add_custom_target(kartei_mappe ALL
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/hinweise.py ${KARTEI_LIZENZEN} ${PROJECT_SOURCE_DIR}/LICENSE
          ${PROJECT_VERSION} ${KARTEI_QT_LIZENZEN} ${kartei_qt_dateien} ${kartei_weitere}
  COMMAND ${CMAKE_COMMAND}
          -DMAPPE=${KARTEI_MAPPE} -DZIPDATEI=${KARTEI_ZIPDATEI}
          -DPROGRAMM=$<TARGET_FILE:kartei>
          "-DDLLS=$<TARGET_FILE:Qt6::Core>;$<TARGET_FILE:Qt6::Gui>;$<TARGET_FILE:Qt6::Widgets>;${KARTEI_MINGW_DLLS}"
          -DPLUGINS=${KARTEI_QT_PLUGINS} -DDEUTSCH=${KARTEI_QT_DEUTSCH}
          -DSTRIP=${KARTEI_STRIP} -DZIP=${KARTEI_ZIP}
          "-DTEXTE=${KARTEI_LIESMICH};${KARTEI_LIZENZEN}"
          -P ${CMAKE_CURRENT_LIST_DIR}/WindowsMappe.cmake
  COMMAND bash ${KARTEI_MSI_SH} ${KARTEI_MAPPE} ${KARTEI_WXS} ${KARTEI_ICO} ${PROJECT_VERSION} ${KARTEI_MSI}
  DEPENDS kartei ${CMAKE_CURRENT_LIST_DIR}/hinweise.py ${KARTEI_WXS} ${KARTEI_MSI_SH} ${KARTEI_ICO}
  BYPRODUCTS ${KARTEI_ZIPDATEI} ${KARTEI_MSI} ${KARTEI_LIZENZEN}
  COMMENT "Ordner ${KARTEI_MAPPE}, ${KARTEI_ZIPDATEI} und ${KARTEI_MSI}"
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
