# INI file object: what a read and an atomic write cost on the program's own
# settings file and on a large one, since every call goes back to the file.
if(TARGET zorv_platform)
  add_executable(bench_inifile ${CMAKE_CURRENT_LIST_DIR}/bench_inifile.cpp)
  target_link_libraries(bench_inifile PRIVATE zorv_platform)
endif()
