# Benchmarks of the thread area: built always, run by hand.
orva_benchmark(core_thread_benchmarks
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/thread/benchmarks/ThreadBenchmarks.cpp
  LINKS orvaCoreLib)
