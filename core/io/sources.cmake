# The io tests save the mesh area's in-test mesh and read the HDF5 files
# back through the HDF5 library: built when the mesh area is.
if("mesh" IN_LIST ORVA_CORE_AREAS AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests/OvTestMesh.cpp)
  file(GLOB io_mesh_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/mesh/*.cpp)
  orva_test(core_io_mesh_tests
    SOURCES ${io_mesh_tests}
            ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests/OvTestMesh.cpp
    LINKS orvaCoreLib orva::hdf5)
  target_include_directories(core_io_mesh_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests ${CMAKE_CURRENT_LIST_DIR}/../log/tests)
endif()
