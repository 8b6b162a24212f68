# Benchmarks of the thread area: built always, run by hand.
orva_benchmark(core_thread_benchmarks
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/thread/benchmarks/ThreadBenchmarks.cpp
  LINKS orvaCoreLib)

# The constructors from the simulation options need the simulation data.
if("model" IN_LIST ORVA_CORE_AREAS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/model/OvSimulationData.h)
  target_sources(orvaCoreLib PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/thread/simulation/OvThreadSimulationOptions.cpp)
endif()
