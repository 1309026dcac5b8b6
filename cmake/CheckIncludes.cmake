cmake_minimum_required(VERSION 3.24)
# Checks every #include "engine/..." of the engine, the game, the app and the benchmarks against the module graph
# (run by the build; see EngineModules.cmake):
#  - a file of engine/<m>/ includes only engine/<m>/ and the modules <m> names;
#  - only a module's own files include its detail/ headers;
#  - the engine never includes game/; game/, app/ and bench/ include only public engine headers.
# Tests are left free: they look inside modules on purpose.
include(${RULES})

set(problems "")
file(GLOB_RECURSE files RELATIVE ${ROOT}
     ${ROOT}/engine/*.h ${ROOT}/engine/*.cpp ${ROOT}/game/*.h ${ROOT}/game/*.cpp
     ${ROOT}/app/*.h ${ROOT}/app/*.cpp ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp)
foreach(f ${files})
  set(owner "")
  if(f MATCHES "^engine/([^/]+)/")
    set(owner ${CMAKE_MATCH_1})
    if(NOT owner IN_LIST ENGINE_MODULES)
      string(APPEND problems "${f}: engine/${owner}/ is not a module (add engine_module(${owner} ...) to CMakeLists.txt)\n")
      continue()
    endif()
    set(allowed ${owner} ${ENGINE_MODULE_DEPENDS_${owner}})
  endif()
  file(STRINGS ${ROOT}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](engine|game)/")
  foreach(line ${lines})
    if(NOT line MATCHES "include[ \t]*[\"<]((engine|game)/[^\">]+)")
      continue()
    endif()
    set(inc ${CMAKE_MATCH_1})
    if(inc MATCHES "^game/")
      if(owner)
        string(APPEND problems "${f}: includes ${inc}: the engine never includes the game\n")
      endif()
      continue()
    endif()
    if(NOT inc MATCHES "^engine/([^/]+)/")
      continue()
    endif()
    set(used ${CMAKE_MATCH_1})
    if(owner)
      if(NOT used IN_LIST allowed)
        string(JOIN " " named ${ENGINE_MODULE_DEPENDS_${owner}})
        string(APPEND problems
               "${f}: includes ${inc}, but module ${owner} does not depend on ${used} "
               "(engine_module(${owner} DEPENDS ${named}))\n")
      elseif(NOT used STREQUAL owner AND inc MATCHES "/detail/")
        string(APPEND problems "${f}: includes ${inc}: detail/ headers are internal to module ${used}\n")
      endif()
    elseif(inc MATCHES "/detail/")
      string(APPEND problems "${f}: includes ${inc}: detail/ headers are internal to module ${used}\n")
    endif()
  endforeach()
endforeach()

if(problems)
  message("${problems}")
  message(FATAL_ERROR "include check failed: the files above include what their module may not use")
endif()
file(TOUCH ${STAMP})
