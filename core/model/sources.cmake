orva_benchmark(core_model_value_benchmarks
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/benchmarks/ValueAccessorBenchmarks.cpp
  LINKS orvaCoreLib orvaAllocationCounter)
