# cmake -P: fills the ready-to-run folder for Windows and zips it.
# Called by the kartei_mappe target with MAPPE, ZIPDATEI, PROGRAMM, DLLS,
# PLUGINS, DEUTSCH, STRIP, ZIP and TEXTE (the readme and the notices). Qt finds the plugins next to the program
# and takes the folder of its DLLs as its prefix, translations/ included.
file(REMOVE_RECURSE ${MAPPE})
file(REMOVE ${ZIPDATEI})
file(MAKE_DIRECTORY ${MAPPE}/platforms ${MAPPE}/styles ${MAPPE}/translations)

file(COPY ${PROGRAMM} ${DLLS} DESTINATION ${MAPPE})
file(COPY ${PLUGINS}/platforms/qwindows.dll DESTINATION ${MAPPE}/platforms)
file(COPY ${PLUGINS}/styles/qwindowsvistastyle.dll DESTINATION ${MAPPE}/styles)
file(COPY ${DEUTSCH} DESTINATION ${MAPPE}/translations)
file(COPY ${TEXTE} DESTINATION ${MAPPE})

file(GLOB_RECURSE binaer ${MAPPE}/*.exe ${MAPPE}/*.dll)
foreach(datei ${binaer})
  execute_process(COMMAND ${STRIP} --strip-unneeded ${datei} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

get_filename_component(ordner ${MAPPE} DIRECTORY)
get_filename_component(name ${MAPPE} NAME)
execute_process(COMMAND ${ZIP} -q -r -X ${ZIPDATEI} ${name}
                WORKING_DIRECTORY ${ordner} COMMAND_ERROR_IS_FATAL ANY)
