# Fails when a source of the libraries below the screens includes a Widgets header: they must
# build and run without the Widgets module.
file(GLOB_RECURSE sources ${SOURCE_DIR}/app/platform/* ${SOURCE_DIR}/app/core/* ${SOURCE_DIR}/app/service/*
     ${SOURCE_DIR}/app/sync/* ${SOURCE_DIR}/app/home/*)
set(offenders "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](QtWidgets/|QApplication|QWidget|QDialog|QMessageBox|QFileDialog|QLabel|QLineEdit|QPushButton|QSystemTrayIcon|QMainWindow)")
  if(includes)
    list(APPEND offenders "${source}: ${includes}")
  endif()
endforeach()
if(offenders)
  message(FATAL_ERROR "Widgets headers below the screens:\n${offenders}")
endif()
message(STATUS "the libraries below the screens include no Widgets header")
