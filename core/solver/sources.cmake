# Benchmarks of the sparse storage: built always, run by hand.
orva_benchmark(core_solver_benchmarks
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/benchmarks/SparseFillBenchmarks.cpp
  LINKS orvaCoreLib)

# The constructor from the simulation options needs the simulation data.
if("model" IN_LIST ORVA_CORE_AREAS AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/../model/OvSimulationData.h)
  target_sources(orvaCoreLib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/simulation/OvSparseMatrixSimulationOptions.cpp)
endif()

# The layout size estimate reads element meshes.
if("mesh" IN_LIST ORVA_CORE_AREAS)
  target_sources(orvaCoreLib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/simulation/OvSparseMatrixLayoutEstimate.cpp)
endif()
