# Device table: replies per second into AddOrUpdate, indexed against a linear scan.
if(TARGET zorv_discovery)
  add_executable(bench_rowlines ${CMAKE_CURRENT_LIST_DIR}/bench_rowlines.cpp)
  target_link_libraries(bench_rowlines PRIVATE zorv_discovery)
endif()
