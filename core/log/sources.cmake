# Benchmarks of the log area: built always, run by hand.
orva_benchmark(core_log_benchmarks
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/log/benchmarks/LogBenchmarks.cpp
  LINKS orvaCoreLib)
