# Benchmarks of the sparse storage: built always, run by hand.
orva_benchmark(core_solver_benchmarks
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/benchmarks/SparseFillBenchmarks.cpp
  LINKS orvaCoreLib)
