# Benchmarks of the dump area: built always, run by hand.
orva_benchmark(core_dump_benchmarks
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dump/benchmarks/DumpBenchmarks.cpp
  LINKS orvaCoreLib)
