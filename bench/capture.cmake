# Capture over a veth pair: a flood of small frames through the full reader path
# and through a bare TPACKET_V3 receiver in the same run, and request-reply latency.
if(TARGET zorv_capture AND TARGET zorv_discovery AND TARGET zorv_test_support AND TARGET zorvpacket)
  add_executable(bench_capture ${CMAKE_CURRENT_LIST_DIR}/bench_capture.cpp)
  target_link_libraries(bench_capture PRIVATE zorv_capture zorv_discovery zorv_test_support)
  # The engine loads the driver from the program's own directory.
  add_dependencies(bench_capture zorvpacket)
endif()
