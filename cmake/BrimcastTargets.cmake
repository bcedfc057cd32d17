# Shared settings for every target of the project.

add_library(brimcast_options INTERFACE)
target_compile_options(brimcast_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wimplicit-fallthrough
  $<$<BOOL:${BRIMCAST_WERROR}>:-Werror>)
if(BRIMCAST_SANITIZE)
  target_compile_options(brimcast_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(brimcast_options INTERFACE -fsanitize=address,undefined)
endif()
if(BRIMCAST_FUZZER)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT BRIMCAST_SANITIZE)
    message(FATAL_ERROR "BRIMCAST_FUZZER needs clang++ and BRIMCAST_SANITIZE=ON")
  endif()
  target_compile_options(brimcast_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# brimcast_library(<name> <folder>): a static library made of every .cpp below
# <folder>. Sources are globbed so that parallel work on different parts of a
# library never edits the same list.
function(brimcast_library name folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC brimcast_options)
endfunction()

# brimcast_test(<name> <folder> <libraries...>): one GoogleTest executable made
# of every .cpp below tests/<folder>, registered test by test with CTest.
function(brimcast_test name folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} brimcast_test_support GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "BRIMCAST_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
