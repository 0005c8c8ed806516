# The main window under a flood of frames over a veth pair (needs root to run).
if(TARGET zorv_app AND TARGET zorv_test_support AND TARGET zorv17-sim AND TARGET zorvpacket)
  add_executable(bench_window ${CMAKE_CURRENT_LIST_DIR}/bench_window.cpp)
  target_link_libraries(bench_window PRIVATE zorv_app zorv_test_support)
  add_dependencies(bench_window zorv17-sim zorvpacket)
endif()
