# Cross builds take the header-only packages (JSON, SPIR-V headers and
# grammar) from the build machine. Its include folder must not reach the
# target compiler, since it also holds the build machine's C library headers,
# so the packages' folders are copied into the build tree and stand in for the
# packages' own targets.
set(BRIMCAST_HOST_INCLUDE_DIR "/usr/include" CACHE PATH "Include folder of the build machine's header-only packages")
set(brimcast_host_headers "${CMAKE_BINARY_DIR}/host-headers")
foreach(folder nlohmann spirv)
  if(NOT IS_DIRECTORY "${BRIMCAST_HOST_INCLUDE_DIR}/${folder}")
    message(FATAL_ERROR "${BRIMCAST_HOST_INCLUDE_DIR}/${folder} is missing: run scripts/setup.sh --deps-only")
  endif()
  file(COPY "${BRIMCAST_HOST_INCLUDE_DIR}/${folder}" DESTINATION "${brimcast_host_headers}")
endforeach()
foreach(target nlohmann_json::nlohmann_json SPIRV-Headers::SPIRV-Headers)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${brimcast_host_headers}")
endforeach()
