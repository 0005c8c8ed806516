# Discovery latency over a veth pair: from the request leaving the engine to N
# simulated devices standing in the device table. Needs root (namespaces).
if(TARGET zorv_tools AND TARGET zorv_test_support AND TARGET zorv17-sim)
  add_executable(bench_discovery_latency ${CMAKE_CURRENT_LIST_DIR}/bench_discovery_latency.cpp)
  target_link_libraries(bench_discovery_latency PRIVATE zorv_tools zorv_test_support)
  add_dependencies(bench_discovery_latency zorv17-sim)
endif()
