# zorv_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [ENV <VAR=value...>])
# One Qt Test program per module; widget tests run on the offscreen platform.
#
# Under ThreadSanitizer: Debian's Qt is not built for race checking, so its
# internal locking is invisible to the checker and only accesses made from our
# own (instrumented) code are judged; and tests that make network namespaces
# run `ip` through QProcess, after which a new thread is not a fault.
if(ZORV_TSAN)
  set(ZORV_TSAN_ENV "TSAN_OPTIONS=die_after_fork=0:ignore_noninstrumented_modules=1")
endif()
function(zorv_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;${ZORV_TSAN_ENV};${ARG_ENV}"
    TIMEOUT 300)
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  # A test on a veth pair skips when it may not make network namespaces (no
  # root): ctest then reports it as skipped, not as passed.
  if("veth" IN_LIST ARG_LABELS)
    set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIP   : ")
  endif()
endfunction()
