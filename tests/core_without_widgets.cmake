# Fails when a source of the core library includes a Widgets header: the core must build and
# run without the Widgets module.
file(GLOB_RECURSE sources ${SOURCE_DIR}/app/core/* ${SOURCE_DIR}/app/service/* ${SOURCE_DIR}/app/sync/*)
set(offenders "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](QtWidgets/|QApplication|QWidget|QDialog|QMessageBox|QFileDialog|QLabel|QLineEdit|QPushButton|QSystemTrayIcon|QMainWindow)")
  if(includes)
    list(APPEND offenders "${source}: ${includes}")
  endif()
endforeach()
if(offenders)
  message(FATAL_ERROR "Widgets headers in the core library:\n${offenders}")
endif()
message(STATUS "core library sources include no Widgets header")
