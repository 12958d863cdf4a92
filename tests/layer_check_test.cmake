# Runs the include check of the build (cmake/check_includes.cmake) over small made-up trees:
# each case writes a few files, runs the check as the build does and compares pass or fail.
#   SCRIPT        cmake/check_includes.cmake
#   WORK          a scratch folder
#   WIDGETS_DIRS  the include folders of Qt Widgets and Qt UiTools

set(failures "")

# check_case(NAME EXPECT pass|fail FOLDER f ALLOW ... QT mode FILES path content path content ...)
function(check_case name)
  cmake_parse_arguments(C "" "EXPECT;FOLDER;QT" "ALLOW;FILES" ${ARGN})
  set(root ${WORK}/${name})
  file(REMOVE_RECURSE ${root})
  list(LENGTH C_FILES n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET C_FILES ${i} path)
    list(GET C_FILES ${j} content)
    string(REPLACE "|" "\n" content "${content}")
    file(WRITE ${root}/${path} "${content}\n")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DFOLDER=${C_FOLDER} "-DALLOW=${C_ALLOW}"
    -DQT=${C_QT} "-DWIDGETS_DIRS=${WIDGETS_DIRS}" -DSTAMP=${root}/ok -P ${SCRIPT}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0)
    set(got pass)
  else()
    set(got fail)
  endif()
  if(NOT got STREQUAL C_EXPECT)
    set(failures "${failures}\n  ${name}: expected ${C_EXPECT}, got ${got}: ${err}" PARENT_SCOPE)
  elseif(got STREQUAL "pass" AND NOT EXISTS ${root}/ok)
    set(failures "${failures}\n  ${name}: passed without writing its stamp" PARENT_SCOPE)
  endif()
endfunction()

check_case(downward EXPECT pass FOLDER image ALLOW base QT none
  FILES image/a.cpp "#include \"image/a.h\"|#include \"base/bytes.h\"|#include <vector>" image/a.h "#pragma once")
check_case(upward EXPECT fail FOLDER image ALLOW base QT none
  FILES image/a.cpp "#include \"font/replace.h\"")
check_case(sideways EXPECT fail FOLDER font ALLOW base image QT none
  FILES font/a.cpp "  #  include \"hw/ports.h\"")
check_case(no_folder EXPECT fail FOLDER image ALLOW base QT none
  FILES image/a.cpp "#include \"decode.h\"")
check_case(qt_below_app EXPECT fail FOLDER ops ALLOW base image font hw QT none
  FILES ops/a.cpp "#include <QString>")
check_case(cli_reaches_binding EXPECT fail FOLDER app/cli ALLOW base image font hw ops QT nowidgets
  FILES app/cli/a.cpp "#include \"app/rte/rte.h\"" app/rte/rte.h "#pragma once")
check_case(widgets_direct EXPECT fail FOLDER app ALLOW base app/rte QT nowidgets
  FILES app/a.cpp "#include <QWidget>")
check_case(widgets_through_header EXPECT fail FOLDER app ALLOW base app/rte QT nowidgets
  FILES app/a.cpp "#include \"app/rte/b.h\"" app/rte/b.h "#include \"app/rte/c.h\"" app/rte/c.h "#include <QPushButton>")
check_case(core_and_gui_only EXPECT pass FOLDER app ALLOW base app/rte QT nowidgets
  FILES app/a.cpp "#include <QSize>|#include <QImage>|#include \"app/rte/b.h\"" app/rte/b.h "#include <QString>")
check_case(binding_takes_widgets EXPECT pass FOLDER app/rte ALLOW base QT any
  FILES app/rte/a.cpp "#include <QWidget>|#include <QUiLoader>")

if(failures)
  message(FATAL_ERROR "The include check judged wrongly:${failures}")
endif()
message(STATUS "include check: every case judged as expected")
