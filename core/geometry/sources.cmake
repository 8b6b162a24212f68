# The integration tables are part of the Gauss-point numbering and of every
# stored result: compile them without contraction or fast-math, so no target
# architecture changes their bits.
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/OvGaussIntegrationTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OvLobattoIntegrationTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OvNewtonIntegrationTables.cpp
  PROPERTIES COMPILE_OPTIONS "-ffp-contract=off;-fno-fast-math" SKIP_PRECOMPILE_HEADERS ON)

orva_benchmark(core_geometry_rule_benchmarks
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/benchmarks/IntegrationRuleBenchmarks.cpp
  LINKS orvaCoreLib orvaAllocationCounter)

orva_benchmark(core_geometry_utils_benchmarks
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/benchmarks/GeometryUtilsBenchmarks.cpp
  LINKS orvaCoreLib orvaAllocationCounter)
