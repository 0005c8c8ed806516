# The capture layer's parsing of what a driver hands back: the record walk of
# CaptureRead, the adapter-name buffer and the net-info entries, all fed
# through the scripted driver of the capture tests.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(WARNING "fuzz targets need clang (CC=clang CXX=clang++); skipped")
  return()
endif()
if(TARGET zorv_capture AND TARGET zorvfakepacket AND TARGET zorv_discovery)
  target_compile_options(zorv_capture PRIVATE -fsanitize=fuzzer-no-link)
  foreach(name captureread adapternames netinfo)
    add_executable(fuzz_${name} ${CMAKE_CURRENT_LIST_DIR}/fuzz_${name}.cpp)
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${name} PRIVATE zorv_capture zorv_discovery)
    target_compile_definitions(fuzz_${name} PRIVATE FAKE_DRIVER="$<TARGET_FILE:zorvfakepacket>")
    add_dependencies(fuzz_${name} zorvfakepacket)
  endforeach()
endif()
