# Runs draw.py into a fresh folder and fails unless every picture it writes is committed byte-for-byte.
#   cmake -DPYTHON=... -DCMP=... -DSOURCE=<resources folder> -DOUT=<scratch folder> -P CompareDrawn.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND "${PYTHON}" "${SOURCE}/draw.py" --out "${OUT}" RESULT_VARIABLE drawn)
if(NOT drawn EQUAL 0)
  message(FATAL_ERROR "draw.py failed: ${drawn}")
endif()

# Every file the script writes is compared, so a new picture is checked as soon as the script draws it.
file(GLOB drawn_files RELATIVE "${OUT}" "${OUT}/*")
list(SORT drawn_files)
set(expected_files banner.gif fennelpad.ico fennelpad-large.ico fennelpad.svg)
foreach(size 16 22 24 32 44 48 64 96 128 256)
  list(APPEND expected_files fennelpad-${size}.png)
endforeach()
foreach(expected IN LISTS expected_files)
  if(NOT expected IN_LIST drawn_files)
    message(FATAL_ERROR "draw.py no longer writes ${expected}")
  endif()
endforeach()
set(different)
foreach(name IN LISTS drawn_files)
  execute_process(COMMAND "${CMP}" "${SOURCE}/${name}" "${OUT}/${name}" RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    list(APPEND different "${name}")
  endif()
endforeach()
if(different)
  message(FATAL_ERROR "Committed pictures differ from what draw.py writes: ${different}. "
                      "Run python3 resources/draw.py and commit the result.")
endif()
