# frame_add_program(<name> MAIN <source> SOURCES <sources...> WORKSPACE <npm workspace> CONTEXT <target>
#                   [LIBRARIES <targets...>])
#
# Declares a program of the frame: the executable <name> from MAIN, and the static library <name>_program with
# everything else (SOURCES, the CONTEXT library that builds its application context, LIBRARIES, the frame),
# so that tests and benchmarks can start the same program. The front end is the built output of the npm
# WORKSPACE (<FRAME_WEB_DIST_ROOT>/<workspace>/dist), compressed into the program, where
# frame::program_web_files() finds it. Without that folder the program is not declared and a warning says how
# to build it.
set(FRAME_WEB_DIST_ROOT "${CMAKE_SOURCE_DIR}" CACHE PATH "the folder the front ends' npm workspaces are found under")

function(frame_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "MAIN;WORKSPACE;CONTEXT" "SOURCES;LIBRARIES")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "frame_add_program: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_MAIN OR NOT ARG_WORKSPACE OR NOT ARG_CONTEXT)
    message(FATAL_ERROR "frame_add_program: MAIN, WORKSPACE and CONTEXT are required")
  endif()
  set(dist_dir "${FRAME_WEB_DIST_ROOT}/${ARG_WORKSPACE}/dist")
  set(build_command "npm run build --workspace ${ARG_WORKSPACE}")
  if(NOT IS_DIRECTORY "${dist_dir}")
    message(WARNING "${name} is not configured: ${dist_dir} does not exist. "
                    "Build the front end (${build_command}) and configure again.")
    return()
  endif()

  add_library(${name}_program STATIC ${ARG_SOURCES})
  target_link_libraries(${name}_program PUBLIC ${ARG_CONTEXT} ${ARG_LIBRARIES} frame_program)
  frame_embed_web(${name}_program DIST_DIR "${dist_dir}" SYMBOL frame_program_web_files
                  BUILD_COMMAND "${build_command}")

  add_executable(${name} ${ARG_MAIN})
  target_link_libraries(${name} PRIVATE ${name}_program)
endfunction()
