# Window hooks: what passing every event of a widget through its hooks costs,
# against the same events delivered to the widget directly.
if(TARGET zorv_persist)
  add_executable(bench_hook ${CMAKE_CURRENT_LIST_DIR}/bench_hook.cpp)
  target_link_libraries(bench_hook PRIVATE zorv_persist)
endif()
