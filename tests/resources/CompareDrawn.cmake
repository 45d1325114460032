# Runs draw.py into a fresh folder and fails unless every committed picture is byte-for-byte the same.
#   cmake -DPYTHON=... -DCMP=... -DSOURCE=<resources folder> -DOUT=<scratch folder> -P CompareDrawn.cmake

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND "${PYTHON}" "${SOURCE}/draw.py" --out "${OUT}" RESULT_VARIABLE drawn)
if(NOT drawn EQUAL 0)
  message(FATAL_ERROR "draw.py failed: ${drawn}")
endif()

set(different)
foreach(name banner.gif fennelpad-32.png fennelpad-16.png fennelpad.ico)
  execute_process(COMMAND "${CMP}" "${SOURCE}/${name}" "${OUT}/${name}" RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    list(APPEND different "${name}")
  endif()
endforeach()
if(different)
  message(FATAL_ERROR "Committed pictures differ from what draw.py writes: ${different}. "
                      "Run python3 resources/draw.py and commit the result.")
endif()
