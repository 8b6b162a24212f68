orva_benchmark(core_shape_benchmarks
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/benchmarks/ShapeBenchmarks.cpp
  LINKS orvaCoreLib OpenMP::OpenMP_CXX orvaAllocationCounter)

# The option reader needs the simulation data; the shapes themselves do not.
if("model" IN_LIST ORVA_CORE_AREAS AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/../model/OvSimulationData.h)
  target_sources(orvaCoreLib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/config/OvShapeConfigOptions.cpp)
endif()
