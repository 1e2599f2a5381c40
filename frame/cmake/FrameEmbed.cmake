# frame_embed_web(<target> DIST_DIR <folder> SYMBOL <name> [BUILD_COMMAND <text>])
#
# Compresses every file under DIST_DIR with Brotli (quality FRAME_BROTLI_QUALITY) when the target is built
# and adds a generated source to <target> that defines, in the global namespace,
#     std::span<const frame::EmbeddedFile> <name>();
# with one entry per file, keyed "/" + the path under DIST_DIR, sorted by key. Any change under DIST_DIR (a file
# edited, added or removed) regenerates the table on the next build. BUILD_COMMAND is the command named in the
# message when DIST_DIR has not been built yet (frame_add_program names the workspace's npm build).
function(frame_embed_web target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "DIST_DIR;SYMBOL;BUILD_COMMAND" "")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "frame_embed_web: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "frame_embed_web: ${target} is not a target")
  endif()
  if(NOT ARG_DIST_DIR OR NOT ARG_SYMBOL)
    message(FATAL_ERROR "frame_embed_web: DIST_DIR and SYMBOL are required")
  endif()
  if(NOT ARG_SYMBOL MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "frame_embed_web: SYMBOL \"${ARG_SYMBOL}\" is not a C++ identifier")
  endif()
  if(NOT ARG_BUILD_COMMAND)
    set(ARG_BUILD_COMMAND "the front end's build")
  endif()
  get_filename_component(dist_dir "${ARG_DIST_DIR}" ABSOLUTE)
  if(NOT IS_DIRECTORY "${dist_dir}")
    message(FATAL_ERROR
      "The front end to embed into ${target} has not been built: ${dist_dir} does not exist.\n"
      "Run `${ARG_BUILD_COMMAND}` (or `make build`) first, then configure again.")
  endif()

  set(quality 9)
  if(DEFINED FRAME_BROTLI_QUALITY)
    set(quality ${FRAME_BROTLI_QUALITY})
  endif()

  # Listed again before every build, so added and removed files re-run the configure step and the generator.
  file(GLOB_RECURSE dist_files LIST_DIRECTORIES false CONFIGURE_DEPENDS "${dist_dir}/*")

  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/frame_embed")
  set(source "${out_dir}/${ARG_SYMBOL}.cpp")
  set(blob "${out_dir}/${ARG_SYMBOL}.brotli")
  add_custom_command(
    OUTPUT "${source}" "${blob}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
    COMMAND frame_embed --dist "${dist_dir}" --symbol ${ARG_SYMBOL} --quality ${quality}
            --output "${source}" --blob "${blob}"
    DEPENDS frame_embed ${dist_files}
    COMMENT "Embedding ${dist_dir} as ${ARG_SYMBOL}() (Brotli quality ${quality})"
    VERBATIM)
  target_sources(${target} PRIVATE "${source}")
  # The source pulls the blob in through the assembler, which the compiler's dependency scan does not see.
  set_source_files_properties("${source}" TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS "${blob}")
endfunction()
