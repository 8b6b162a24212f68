# Solver tests: the diffusion test physics on in-memory meshes, and as a
# plugin (in its own folder) that model files load beside femRun.
orva_test(femRun_solver_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpFemSolverTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpFemSolverOptionsTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpDiffusionTestPhysics.cpp
    ${PROJECT_SOURCE_DIR}/core/mesh/tests/OvTestMesh.cpp
    $<TARGET_OBJECTS:femRunPhysics> $<TARGET_OBJECTS:femRunSolver>
  LINKS orvaCoreLib orvaLuaCoreLib luakit unit)
if(TARGET femRun_solver_tests)
  target_include_directories(femRun_solver_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}
    ${PROJECT_SOURCE_DIR}/core/mesh/tests ${PROJECT_SOURCE_DIR}/core/model/tests ${CMAKE_CURRENT_SOURCE_DIR})

  set(diffusion_dir ${CMAKE_CURRENT_BINARY_DIR}/testPlugins)
  add_library(testDiffusion MODULE ${CMAKE_CURRENT_LIST_DIR}/plugin/OvpDiffusionTestFactory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpDiffusionTestPhysics.cpp)
  set_target_properties(testDiffusion PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${diffusion_dir}
    BUILD_RPATH "${ORVA_BIN_DIR};${ORVA_PLUGIN_DIR}")
  target_compile_options(testDiffusion PRIVATE ${ORVA_WARNINGS})
  target_include_directories(testDiffusion PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(testDiffusion PRIVATE femRun)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/plugin/testDiffusion.lua ${diffusion_dir}/testDiffusion.lua COPYONLY)

  orva_test(femRun_fem_model_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpFemModelTests.cpp LINKS orvaLib)
  add_dependencies(femRun_fem_model_tests femRun directSolver orvaMesh testDiffusion)
  orva_test_paths(femRun_fem_model_tests ORVA_DIFFUSION_PLUGIN_DIR "${diffusion_dir}")
  target_include_directories(femRun_fem_model_tests PRIVATE ${PROJECT_SOURCE_DIR}/driver)
endif()

orva_benchmark(femRun_solver_benchmarks SOURCES ${CMAKE_CURRENT_LIST_DIR}/../../benchmarks/OvpFemSolverBenchmarks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OvpDiffusionTestPhysics.cpp ${PROJECT_SOURCE_DIR}/core/mesh/tests/OvTestMesh.cpp
  $<TARGET_OBJECTS:femRunPhysics> $<TARGET_OBJECTS:femRunSolver>
  LINKS orvaCoreLib orvaLuaCoreLib luakit unit)
if(TARGET femRun_solver_benchmarks)
  target_include_directories(femRun_solver_benchmarks PRIVATE ${CMAKE_CURRENT_LIST_DIR}
    ${PROJECT_SOURCE_DIR}/core/mesh/tests ${CMAKE_CURRENT_SOURCE_DIR})
endif()
