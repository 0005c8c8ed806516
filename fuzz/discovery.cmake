# Frame checks and the device table under any bytes and any reported length.
if(TARGET zorv_discovery)
  target_compile_options(zorv_discovery PRIVATE -fsanitize=fuzzer-no-link)
  add_executable(fuzz_checkframe ${CMAKE_CURRENT_LIST_DIR}/fuzz_checkframe.cpp)
  target_compile_options(fuzz_checkframe PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_checkframe PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_checkframe PRIVATE zorv_discovery)
endif()
