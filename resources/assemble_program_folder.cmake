# Copies the delivered files into the program folder DST. Sounds, music, the icon and the INI
# file follow the sources; the demo schemes in local/ are copied only where no file exists,
# so schemes edited in the program folder survive a rebuild.
foreach(item logo.ico urokomer.ini)
  file(COPY_FILE ${SRC}/${item} ${DST}/${item} ONLY_IF_DIFFERENT)
endforeach()
foreach(folder sound music)
  file(COPY ${SRC}/${folder} DESTINATION ${DST})
endforeach()
file(GLOB_RECURSE _demo RELATIVE ${SRC}/demo ${SRC}/demo/*)
foreach(file ${_demo})
  if(NOT EXISTS ${DST}/${file})
    get_filename_component(_dir ${DST}/${file} DIRECTORY)
    file(MAKE_DIRECTORY ${_dir})
    file(COPY_FILE ${SRC}/demo/${file} ${DST}/${file})
  endif()
endforeach()
