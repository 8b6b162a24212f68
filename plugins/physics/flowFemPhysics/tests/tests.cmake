# Model tests that load the plugin from the build's plugin folder through
# the driver, and the hooks called on the loaded physics.
orva_test(flowFemPhysics_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpFlowModelTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpFlowElementTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpFlowMaterialTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpFlowNeuralNetworkTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpFlowDescriptionTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpFlowDualMaterialTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpFlowDualFlowTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpFlowInterfaceTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpFlowEmbeddedFractureTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpFlowTwoPhaseTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpFlowInterfaceTwoPhaseTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpFlowBrinkmanTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpFlowPipeTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpFlowEnhancedDualFlowTests.cpp
  LINKS flowFemPhysics orvaLib)
if(TARGET flowFemPhysics_tests)
  add_dependencies(flowFemPhysics_tests femRun directSolver orvaMesh orvaPropertySet)
  target_include_directories(flowFemPhysics_tests PRIVATE ${PROJECT_SOURCE_DIR}/driver)
  # femRun's diffusion test physics, numbered before the flow in the dof-order tests.
  if(TARGET testDiffusion)
    add_dependencies(flowFemPhysics_tests testDiffusion)
    orva_test_paths(flowFemPhysics_tests FLOW_DIFFUSION_PLUGIN_DIR "$<TARGET_FILE_DIR:testDiffusion>")
  endif()
endif()

orva_test(flowFemPhysics_registry_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpFlowRegistryTests.cpp
  LINKS flowFemPhysics orvaLib)

# "MultiPhaseFlow" with a material registered for it under "multiPhaseFlow":
# its own program, so that the added registry entry reaches no other test.
orva_test(flowFemPhysics_multiphase_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpFlowMultiPhaseTests.cpp
  LINKS flowFemPhysics orvaLib)
if(TARGET flowFemPhysics_multiphase_tests)
  add_dependencies(flowFemPhysics_multiphase_tests femRun directSolver orvaMesh orvaPropertySet)
  target_include_directories(flowFemPhysics_multiphase_tests PRIVATE ${PROJECT_SOURCE_DIR}/driver)
endif()
