# The core's folders in layers, each above the ones it builds on. A file may include its own folder, the
# folders its folder builds on and the port (platform/ and its toolkit-free UTF-8 codec), and of the
# angle-bracket headers only the C++ standard library's: no toolkit, no system header.
#
# include()d by the top CMakeLists.txt, which fails to configure on a break; run as a script
#   cmake -DFENNELPAD_LAYERS_ROOT=<tree> -P cmake/CoreLayers.cmake
# it checks the tree given and exits non-zero on a break (the layering test plants one).

set(FENNELPAD_LAYER_base "")
set(FENNELPAD_LAYER_window base)
set(FENNELPAD_LAYER_settings window base)
set(FENNELPAD_LAYER_documents base)
set(FENNELPAD_LAYER_editing window base)
set(FENNELPAD_LAYER_notice base)
set(FENNELPAD_LAYER_app base window settings documents editing notice)
set(FENNELPAD_CORE_DIRS base window settings documents editing notice app)

# The port headers the core may use: the interfaces at the top of platform/ and the UTF-8 codec.
set(FENNELPAD_PORT_INCLUDE_REGEX "^platform/([A-Za-z]+\\.h|utf8/[A-Za-z0-9]+\\.h)$")

# Sets `out` to the list of breaks found in the core below `root`, one line each.
function(fennelpad_core_layer_breaks root out)
  set(breaks)
  foreach(dir IN LISTS FENNELPAD_CORE_DIRS)
    set(allowed ${dir} ${FENNELPAD_LAYER_${dir}})
    file(GLOB_RECURSE sources ${root}/${dir}/*.cpp ${root}/${dir}/*.h)
    foreach(source IN LISTS sources)
      file(RELATIVE_PATH name ${root} ${source})
      file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
      foreach(line IN LISTS includes)
        if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
          set(header ${CMAKE_MATCH_1})
          if(header MATCHES "^platform/")
            if(NOT header MATCHES "${FENNELPAD_PORT_INCLUDE_REGEX}")
              list(APPEND breaks "${name}: ${header} is an adapter's, not the port's")
            endif()
          elseif(header MATCHES "^([a-z]+)/")
            list(FIND allowed ${CMAKE_MATCH_1} at)
            if(at LESS 0)
              list(APPEND breaks "${name}: ${header} is not in a layer below ${dir}/")
            endif()
          else()
            list(APPEND breaks "${name}: ${header} names no folder")
          endif()
        elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
          # The standard library's headers are all lower-case words without a suffix or a folder.
          set(header ${CMAKE_MATCH_1})
          if(NOT header MATCHES "^[a-z_]+$")
            list(APPEND breaks "${name}: <${header}> is not a standard C++ header")
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${out} ${breaks} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND FENNELPAD_LAYERS_ROOT)
  fennelpad_core_layer_breaks(${FENNELPAD_LAYERS_ROOT} breaks)
  if(breaks)
    list(JOIN breaks "\n  " text)
    message(FATAL_ERROR "The core's layers are broken:\n  ${text}")
  endif()
endif()
