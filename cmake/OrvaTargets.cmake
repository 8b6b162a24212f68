# Helpers that give every library, plugin and test the same settings.

set(ORVA_WARNINGS -Wall -Wextra)

# Heavy headers compiled once per large target.
set(ORVA_PCH_QT <QString> <QStringList> <QVariant> <QMap> <QVector> <QList> <QHash> <QObject>)
set(ORVA_PCH_ARMA <armadillo>)

# orva_library(name SOURCES ... [PUBLIC_LINKS ...] [PRIVATE_LINKS ...] [PCH_QT] [PCH_ARMA])
function(orva_library name)
  cmake_parse_arguments(A "PCH_QT;PCH_ARMA" "" "SOURCES;PUBLIC_LINKS;PRIVATE_LINKS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${ORVA_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LINKS} PRIVATE ${A_PRIVATE_LINKS})
  orva_precompile(${name} ${A_PCH_QT} ${A_PCH_ARMA})
endfunction()

# Precompiled headers are worth it only in targets with many sources.
function(orva_precompile name)
  cmake_parse_arguments(A "PCH_QT;PCH_ARMA" "" "" ${ARGN})
  set(pch)
  if(A_PCH_QT)
    list(APPEND pch ${ORVA_PCH_QT})
  endif()
  if(A_PCH_ARMA)
    list(APPEND pch ${ORVA_PCH_ARMA})
  endif()
  if(pch)
    target_precompile_headers(${name} PRIVATE ${pch})
  endif()
endfunction()

# orva_plugin(name CATEGORY dir SOURCES ... INFO file.lua [LINKS ...])
# Plugins are SHARED (other plugins link some of them) and named without the
# "lib" prefix so that name.so lies beside its information file name.lua.
function(orva_plugin name)
  cmake_parse_arguments(A "PCH_QT;PCH_ARMA" "INFO" "SOURCES;LINKS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${ORVA_PLUGIN_DIR}
    BUILD_RPATH "\$ORIGIN;\$ORIGIN/..")
  target_compile_options(${name} PRIVATE ${ORVA_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_LINKS})
  orva_precompile(${name} ${A_PCH_QT} ${A_PCH_ARMA})
  if(A_INFO)
    configure_file(${A_INFO} ${ORVA_PLUGIN_DIR}/${name}.lua COPYONLY)
  endif()
endfunction()

# Labels that pick the executables a sanitizer tree builds and runs:
# threads (ThreadSanitizer) and input, the readers of outside input
# (AddressSanitizer and UBSan). They add to the kind label (unit unless the
# test names another, such as long or process). Each collects its targets in
# the global property ORVA_<label>_TESTS, built by the target <label>_tests.
set(ORVA_SANITIZER_LABELS threads input)
# Test targets of other folders named here count as labelled threads.
set(ORVA_THREADED_TESTS uniformGridMesh_tests meshMapRun_tests femRun_solver_tests)

# orva_test(name SOURCES ... LINKS ... [LABELS ...] [RESOURCE_LOCK lock])
# One GoogleTest executable per library's tests/ folder. Tests sharing a
# fixed port carry the same RESOURCE_LOCK so that CTest never runs two at once.
function(orva_test name)
  if(NOT ORVA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "RESOURCE_LOCK" "SOURCES;LINKS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${ORVA_BIN_DIR};${ORVA_PLUGIN_DIR}")
  target_compile_options(${name} PRIVATE ${ORVA_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LINKS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ORVA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    ORVA_BIN_DIR="${ORVA_BIN_DIR}"
    ORVA_PLUGIN_DIR="${ORVA_PLUGIN_DIR}"
    ORVA_UNITS_DIR="${ORVA_UNITS_DIR}")
  set(labels ${A_LABELS})
  if(name IN_LIST ORVA_THREADED_TESTS AND NOT "threads" IN_LIST labels)
    list(APPEND labels threads)
  endif()
  set(kind ${labels})
  if(kind)
    list(REMOVE_ITEM kind ${ORVA_SANITIZER_LABELS})
  endif()
  if(NOT kind)
    list(PREPEND labels unit)
  endif()
  foreach(label IN LISTS ORVA_SANITIZER_LABELS)
    if(label IN_LIST labels)
      set_property(GLOBAL APPEND PROPERTY ORVA_${label}_TESTS ${name})
    endif()
  endforeach()
  if(ORVA_SANITIZE_THREAD)
    # The sanitizer's start-up per process would dominate: each threaded
    # executable runs as one test.
    if("threads" IN_LIST labels)
      add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(${name} PROPERTIES LABELS "${labels}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
      if(A_RESOURCE_LOCK)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${A_RESOURCE_LOCK})
      endif()
    endif()
    return()
  endif()
  set(lock)
  if(A_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${A_RESOURCE_LOCK})
  endif()
  # The labels pass through three list expansions on their way into the
  # discovered tests' file; a less escaped ";" turns them into property names.
  string(REPLACE ";" "\\\\\\\\\\\\\\\\;" label_list "${labels}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${label_list}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${lock}
    DISCOVERY_TIMEOUT 60)
endfunction()

# One target per sanitizer label building its executables; called once,
# after every folder has added its tests.
function(orva_label_targets)
  foreach(label IN LISTS ORVA_SANITIZER_LABELS)
    get_property(tests GLOBAL PROPERTY ORVA_${label}_TESTS)
    add_custom_target(${label}_tests)
    if(tests)
      add_dependencies(${label}_tests ${tests})
    endif()
  endforeach()
endfunction()

# orva_benchmark(name SOURCES ... LINKS ...): built always, run by hand.
function(orva_benchmark name)
  if(NOT ORVA_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/benchmarks)
  target_link_libraries(${name} PRIVATE ${A_LINKS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# The femRun physics tests call Lua materials from worker threads.
list(APPEND ORVA_THREADED_TESTS femRun_physics_tests)
