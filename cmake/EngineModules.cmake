# The engine's modules. Each folder engine/<name>/ is an object library `engine_<name>` that names the modules it
# uses; a module can only name modules declared before it, so the uses run one way and no cycle can form. The
# include check (CheckIncludes.cmake) makes the build fail when a file includes a module its own does not name,
# or another module's detail/ headers.
#
#   engine_module(<name> [DEPENDS <module>...] [LIBS <target>...])
#
# Object libraries keep every registration (components, data assets, engine systems) in every executable: no
# linker drops an object file nobody refers to. Executables get all modules' objects through `engine`.

add_library(engine INTERFACE)
set_property(GLOBAL PROPERTY ENGINE_MODULES "")

function(engine_module name)
  cmake_parse_arguments(M "" "" "DEPENDS;LIBS" ${ARGN})
  set(dir ${CMAKE_SOURCE_DIR}/engine/${name})
  if(NOT IS_DIRECTORY ${dir})
    message(FATAL_ERROR "engine_module(${name}): no folder engine/${name}")
  endif()
  set(deps "")
  foreach(dep ${M_DEPENDS})
    if(NOT TARGET engine_${dep})
      message(FATAL_ERROR "engine_module(${name}): '${dep}' is not a module declared before it")
    endif()
    list(APPEND deps engine_${dep})
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_library(engine_${name} OBJECT ${sources})
  target_include_directories(engine_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(engine_${name} PRIVATE ${WARNINGS})
  target_link_libraries(engine_${name} PUBLIC ${deps} ${M_LIBS})
  add_dependencies(engine_${name} include_check)
  target_link_libraries(engine INTERFACE engine_${name})
  target_sources(engine INTERFACE $<TARGET_OBJECTS:engine_${name}>)
  set_property(GLOBAL APPEND PROPERTY ENGINE_MODULES ${name})
  set_property(GLOBAL PROPERTY ENGINE_MODULE_DEPENDS_${name} "${M_DEPENDS}")
endfunction()

# After the last engine_module: writes the rules and sets up the check that every module and the game wait for.
function(engine_include_check)
  get_property(modules GLOBAL PROPERTY ENGINE_MODULES)
  set(rules "set(ENGINE_MODULES ${modules})\n")
  foreach(m ${modules})
    get_property(d GLOBAL PROPERTY ENGINE_MODULE_DEPENDS_${m})
    string(APPEND rules "set(ENGINE_MODULE_DEPENDS_${m} ${d})\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/engine-modules.cmake "${rules}")
  file(GLOB_RECURSE scanned CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/engine/*.h ${CMAKE_SOURCE_DIR}/engine/*.cpp
       ${CMAKE_SOURCE_DIR}/game/*.h ${CMAKE_SOURCE_DIR}/game/*.cpp
       ${CMAKE_SOURCE_DIR}/app/*.h ${CMAKE_SOURCE_DIR}/app/*.cpp
       ${CMAKE_SOURCE_DIR}/bench/*.h ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/include-check.stamp
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DRULES=${CMAKE_BINARY_DIR}/engine-modules.cmake
            -DSTAMP=${CMAKE_BINARY_DIR}/include-check.stamp -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
    DEPENDS ${scanned} ${CMAKE_BINARY_DIR}/engine-modules.cmake ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
    COMMENT "Checking includes against the engine's module graph"
    VERBATIM)
  add_custom_target(include_check ALL DEPENDS ${CMAKE_BINARY_DIR}/include-check.stamp)
endfunction()
