# The layering check on a copy of the core with one planted break per run: each must fail the check, and
# the copy as it stands must pass it.
#   cmake -DSOURCE=<tree> -DWORK=<folder> -P PlantedBreaks.cmake

set(dirs base window settings documents editing notice app)
set(plants
    "documents/OpenText.cpp|#include \"app/FrmMain.h\""
    "base/Folders.cpp|#include \"window/Layout.h\""
    "window/Layout.cpp|#include \"editing/FrmMenu.h\""
    "editing/FrmMenu.cpp|#include \"notice/FrmOshirase.h\""
    "settings/Settings.cpp|#include <unistd.h>"
    "notice/FrmOshirase.cpp|#include <windows.h>"
    "app/App.cpp|#include <QString>"
    "documents/TextFile.cpp|#include \"platform/qt/QtForm.h\"")

function(check_copy expect_pass label)
  execute_process(COMMAND ${CMAKE_COMMAND} -DFENNELPAD_LAYERS_ROOT=${WORK} -P ${SOURCE}/cmake/CoreLayers.cmake
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  if(expect_pass AND NOT result EQUAL 0)
    message(FATAL_ERROR "${label}: the check failed on the core as it stands:\n${errors}")
  elseif(NOT expect_pass AND result EQUAL 0)
    message(FATAL_ERROR "${label}: the check let the planted include through")
  endif()
endfunction()

foreach(plant IN LISTS plants)
  string(REPLACE "|" ";" parts "${plant}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  file(REMOVE_RECURSE ${WORK})
  foreach(dir IN LISTS dirs)
    file(COPY ${SOURCE}/${dir} DESTINATION ${WORK})
  endforeach()
  check_copy(TRUE "before ${file}")
  file(READ ${WORK}/${file} text)
  file(WRITE ${WORK}/${file} "${line}\n${text}")
  check_copy(FALSE "${file}: ${line}")
endforeach()
file(REMOVE_RECURSE ${WORK})
