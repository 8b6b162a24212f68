orva_benchmark(core_shape_benchmarks
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/benchmarks/ShapeBenchmarks.cpp
  LINKS orvaCoreLib OpenMP::OpenMP_CXX)
