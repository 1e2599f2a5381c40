# Test programs compile their own code with -Og: it takes half the time of -O2 and steps well in a debugger.
# The code they test comes from the libraries they link, which keep the build type's optimisation.
# Call once, after every folder is added: it finds the test programs as the executables that link GoogleTest.
function(frame_compile_test_programs_for_debugging folder)
  get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(links ${target} LINK_LIBRARIES)
    if(type STREQUAL "EXECUTABLE" AND links MATCHES "GTest::")
      target_compile_options(${target} PRIVATE -Og)
    endif()
  endforeach()
  get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    frame_compile_test_programs_for_debugging("${subfolder}")
  endforeach()
endfunction()
