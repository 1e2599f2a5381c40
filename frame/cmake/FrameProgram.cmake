# frame_add_program(<name> MAIN <source> [SOURCES <sources...>] CONTEXT <target or sources...>
#                   WORKSPACE <npm workspace> | WEB_DIR <folder> [LIBRARIES <targets...>])
#
# Declares a program of the frame: the executable <name> from MAIN, and the static library <name>_program with
# everything else (SOURCES, CONTEXT - a library or the sources that build the application context - and
# LIBRARIES, on the frame), so that tests and benchmarks can start the same program. The front end is the
# built output of the npm WORKSPACE (<FRAME_WEB_DIST_ROOT>/<workspace>/dist), or a ready folder WEB_DIR,
# compressed into the program, where frame::program_web_files() finds it. Without that folder the program is
# not declared and a warning says how to build it.
set(FRAME_WEB_DIST_ROOT "${CMAKE_SOURCE_DIR}" CACHE PATH "the folder the front ends' npm workspaces are found under")

function(frame_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "MAIN;WORKSPACE;WEB_DIR" "SOURCES;CONTEXT;LIBRARIES")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "frame_add_program: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_MAIN OR NOT ARG_CONTEXT OR (NOT ARG_WORKSPACE AND NOT ARG_WEB_DIR))
    message(FATAL_ERROR "frame_add_program: MAIN, CONTEXT and WORKSPACE or WEB_DIR are required")
  endif()
  if(ARG_WORKSPACE)
    set(web_dir "${FRAME_WEB_DIST_ROOT}/${ARG_WORKSPACE}/dist")
    set(build_command "npm run build --workspace ${ARG_WORKSPACE}")
  else()
    set(web_dir "${ARG_WEB_DIR}")
    set(build_command "the front end's build")
  endif()
  if(NOT IS_DIRECTORY "${web_dir}")
    message(WARNING "${name} is not configured: ${web_dir} does not exist. "
                    "Build the front end (${build_command}) and configure again.")
    return()
  endif()

  set(context_library "")
  set(context_sources "")
  foreach(item IN LISTS ARG_CONTEXT)
    if(TARGET ${item})
      list(APPEND context_library ${item})
    else()
      list(APPEND context_sources ${item})
    endif()
  endforeach()

  add_library(${name}_program STATIC ${ARG_SOURCES} ${context_sources})
  target_include_directories(${name}_program PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name}_program PUBLIC ${context_library} ${ARG_LIBRARIES} frame_program)
  frame_embed_web(${name}_program DIST_DIR "${web_dir}" SYMBOL frame_program_web_files
                  BUILD_COMMAND "${build_command}")

  add_executable(${name} ${ARG_MAIN})
  target_link_libraries(${name} PRIVATE ${name}_program)
endfunction()
