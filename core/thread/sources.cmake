# Benchmarks of the thread area: built always, run by hand.
orva_benchmark(core_thread_benchmarks
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/thread/benchmarks/ThreadBenchmarks.cpp
  LINKS orvaCoreLib)

# The constructors from the simulation options need the simulation data.
if("model" IN_LIST ORVA_CORE_AREAS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/model/OvSimulationData.h)
  target_sources(orvaCoreLib PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/thread/simulation/OvThreadSimulationOptions.cpp)
endif()

# Cell tasks over real cells: built when the mesh area is.
if("mesh" IN_LIST ORVA_CORE_AREAS AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/../mesh/OvCell.h)
  orva_test(core_thread_cell_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/cells/CellTaskTests.cpp
    LINKS orvaCoreLib LABELS threads)
endif()
