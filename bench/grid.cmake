# Virtual grid: a large row count costs nothing until rows are shown; one paint asks
# only the visible rows for their texts; per-row memory of the rows that were shown.
if(TARGET zorv_grid)
  add_executable(bench_grid ${CMAKE_CURRENT_LIST_DIR}/bench_grid.cpp)
  target_link_libraries(bench_grid PRIVATE zorv_grid)
endif()
