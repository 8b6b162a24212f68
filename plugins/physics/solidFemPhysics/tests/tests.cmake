# Unit tests of the pure functions, and model tests that load the plugin
# from the build's plugin folder through the driver.
orva_test(solidFemPhysics_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpMechanicalUtilsTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpSolidModelTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpLargeDisplacementTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpInterfaceTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpCompositeTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpEmbeddedFractureTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpContactSearchTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpModelMistakeTests.cpp
    ${PROJECT_SOURCE_DIR}/core/mesh/tests/OvTestMesh.cpp
  LINKS solidFemPhysics orvaLib)
# The element loop on worker threads: also in the thread-sanitizer run.
orva_test(solidFemPhysics_thread_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpCubeSolveTests.cpp
  LINKS solidFemPhysics orvaLib LABELS threads)
if(TARGET solidFemPhysics_thread_tests)
  orva_test_paths(solidFemPhysics_thread_tests
    ORVA_CUBE_MODEL "${CMAKE_CURRENT_LIST_DIR}/../benchmarks/cubePressure.lua")
  target_include_directories(solidFemPhysics_thread_tests PRIVATE ${PROJECT_SOURCE_DIR}/plugins/process/femRun/tests/support)
endif()
# The counting allocators replace the program's own: a program of their own.
orva_test(solidFemPhysics_allocation_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpKernelAllocationTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpEmbeddedAllocationTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpReturnAllocationTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpAlignedAllocationCounter.cpp
  LINKS solidFemPhysics orvaLib orvaAllocationCounter)
# The elastoplastic framework through test models, whose names add material
# types to the registry: a program of their own.
orva_test(solidFemPhysics_plastic_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpElastoplasticTests.cpp
  LINKS solidFemPhysics orvaLib)
# The single-surface plasticity models; its test models add material types
# to the registry: a program of its own.
orva_test(solidFemPhysics_plasticity_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpPlasticityModelTests.cpp
  LINKS solidFemPhysics orvaLib)
# The soil and rock plasticity models.
orva_test(solidFemPhysics_soil_plasticity_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpSoilPlasticityTests.cpp
  LINKS solidFemPhysics orvaLib)
foreach(t solidFemPhysics_tests solidFemPhysics_allocation_tests solidFemPhysics_plastic_tests
    solidFemPhysics_plasticity_tests solidFemPhysics_thread_tests solidFemPhysics_soil_plasticity_tests)
  if(TARGET ${t})
    add_dependencies(${t} femRun directSolver orvaMesh orvaPropertySet)
    target_include_directories(${t} PRIVATE ${PROJECT_SOURCE_DIR}/driver ${PROJECT_SOURCE_DIR}/core/mesh/tests)
  endif()
endforeach()

orva_test(solidFemPhysics_registry_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpRegistryTests.cpp
  LINKS solidFemPhysics orvaLib)
# The creep and viscoelastic models: a program of its own.
orva_test(solidFemPhysics_creep_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpCreepModelTests.cpp
  LINKS solidFemPhysics orvaLib)
if(TARGET solidFemPhysics_creep_tests)
  add_dependencies(solidFemPhysics_creep_tests femRun directSolver orvaMesh orvaPropertySet)
  target_include_directories(solidFemPhysics_creep_tests PRIVATE ${PROJECT_SOURCE_DIR}/driver
    ${PROJECT_SOURCE_DIR}/core/mesh/tests)
endif()

# The damage and smeared-fracture materials at one point and through models.
orva_test(solidFemPhysics_damage_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpDamageModelTests.cpp
  LINKS solidFemPhysics orvaLib)
if(TARGET solidFemPhysics_damage_tests)
  add_dependencies(solidFemPhysics_damage_tests femRun directSolver orvaMesh orvaPropertySet)
  target_include_directories(solidFemPhysics_damage_tests PRIVATE ${PROJECT_SOURCE_DIR}/driver
    ${PROJECT_SOURCE_DIR}/core/mesh/tests)
endif()

# The joint and fibre materials at one point and in solved joints.
orva_test(solidFemPhysics_interface_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpInterfaceMaterialTests.cpp
  LINKS solidFemPhysics orvaLib)
if(TARGET solidFemPhysics_interface_tests)
  add_dependencies(solidFemPhysics_interface_tests femRun directSolver orvaMesh orvaPropertySet)
  target_include_directories(solidFemPhysics_interface_tests PRIVATE ${PROJECT_SOURCE_DIR}/driver
    ${PROJECT_SOURCE_DIR}/core/mesh/tests)
endif()

# The large-strain materials through the large-displacement solid.
orva_test(solidFemPhysics_largestrain_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpLargeStrainMaterialTests.cpp
  LINKS solidFemPhysics orvaLib)
if(TARGET solidFemPhysics_largestrain_tests)
  add_dependencies(solidFemPhysics_largestrain_tests femRun directSolver orvaMesh orvaPropertySet)
  target_include_directories(solidFemPhysics_largestrain_tests PRIVATE ${PROJECT_SOURCE_DIR}/driver
    ${PROJECT_SOURCE_DIR}/core/mesh/tests)
endif()

# The cap models at one point.
orva_test(solidFemPhysics_cap_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpCapModelTests.cpp
  LINKS solidFemPhysics orvaLib)
if(TARGET solidFemPhysics_cap_tests)
  add_dependencies(solidFemPhysics_cap_tests femRun directSolver orvaMesh orvaPropertySet)
  target_include_directories(solidFemPhysics_cap_tests PRIVATE ${PROJECT_SOURCE_DIR}/driver
    ${PROJECT_SOURCE_DIR}/core/mesh/tests)
endif()

# The cap models' surface operations are final: a source whose classes
# redeclare them compiles with an error on each of those lines only.
if(ORVA_BUILD_TESTS)
  add_library(solidFemPhysics_cap_operations_final OBJECT EXCLUDE_FROM_ALL
    ${CMAKE_CURRENT_LIST_DIR}/OvpCapOperationsFinal.cpp)
  target_link_libraries(solidFemPhysics_cap_operations_final PRIVATE solidFemPhysics orvaLib)
  # Clang stops at its 20th error by default.
  target_compile_options(solidFemPhysics_cap_operations_final PRIVATE $<$<CXX_COMPILER_ID:Clang>:-ferror-limit=0>)
  add_test(NAME solidFemPhysics_cap_operations_final
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DTARGET=solidFemPhysics_cap_operations_final
      -DSOURCE=${CMAKE_CURRENT_LIST_DIR}/OvpCapOperationsFinal.cpp -P ${CMAKE_CURRENT_LIST_DIR}/compileRefused.cmake)
  set_tests_properties(solidFemPhysics_cap_operations_final PROPERTIES LABELS "unit;nofloat")
endif()

# The Lua user materials through one-element models.
orva_test(solidFemPhysics_lua_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpLuaMaterialTests.cpp
  LINKS solidFemPhysics orvaLib)
if(TARGET solidFemPhysics_lua_tests)
  add_dependencies(solidFemPhysics_lua_tests femRun directSolver orvaMesh orvaPropertySet)
  target_include_directories(solidFemPhysics_lua_tests PRIVATE ${PROJECT_SOURCE_DIR}/driver
    ${PROJECT_SOURCE_DIR}/core/mesh/tests)
endif()

# The solid's own values in the XDMF layout readers take: a uniform strain,
# and a pure shear gamma = 2e-3, in plane strain and in 3D, read back by
# meshio against the values by hand (strains as tensor components).
if(TARGET orva)
  foreach(dim 2 3)
    foreach(kind uniform_strain pure_shear)
      set(params "{dim = ${dim}}")
      set(gamma "")
      if(kind STREQUAL "pure_shear")
        set(params "{dim = ${dim}, shear = 2e-3}")
        set(gamma 2e-3)
      endif()
      set(out ${CMAKE_CURRENT_BINARY_DIR}/${kind}${dim}d)
      set(test solidFemPhysics_xdmf_${kind}_${dim}d)
      add_test(NAME ${test}
        COMMAND sh -c "mkdir -p \"$1\" && rm -f \"$1\"/uniform* && \"$0\" -o \"$1\" -u \"$2\" \"$3\""
                $<TARGET_FILE:orva> ${out} "${params}" ${CMAKE_CURRENT_LIST_DIR}/xdmf/uniformStrain.lua)
      add_test(NAME ${test}_meshio
        COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/xdmf/checkUniformStrain.py ${out} ${dim} ${gamma})
      set_tests_properties(${test} PROPERTIES LABELS unit FIXTURES_SETUP ${kind}_${dim}d)
      set_tests_properties(${test}_meshio PROPERTIES LABELS unit FIXTURES_REQUIRED ${kind}_${dim}d)
    endforeach()
  endforeach()
endif()
