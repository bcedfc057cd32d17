# Programs of the Windows build that only the tests use; the checks of the
# Windows programs (tests/Windows/) run them under wine.

# pythonw.exe: a stand-in for the setup's interpreter that records how
# Wickstart started it.
add_executable(brimcast_fake_interpreter WIN32 "${CMAKE_CURRENT_LIST_DIR}/FakeInterpreterProgram.cpp")
set_target_properties(brimcast_fake_interpreter PROPERTIES OUTPUT_NAME pythonw)
target_link_options(brimcast_fake_interpreter PRIVATE -municode)
target_link_libraries(brimcast_fake_interpreter PRIVATE brimcast_options)
