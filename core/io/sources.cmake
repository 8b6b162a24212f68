# The io tests save the mesh area's in-test mesh and read the HDF5 files
# back through the HDF5 library: built when the mesh area is.
if("mesh" IN_LIST ORVA_CORE_AREAS AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests/OvTestMesh.cpp)
  file(GLOB io_mesh_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/mesh/*.cpp)
  orva_test(core_io_mesh_tests
    SOURCES ${io_mesh_tests}
            ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests/OvTestMesh.cpp
    LINKS orvaCoreLib orva::hdf5 LABELS input
    INCLUDES ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests ${CMAKE_CURRENT_LIST_DIR}/../log/tests)

  # Real readers (meshio, h5py under Debian's interpreter) check files a
  # C++ step writes first; a missing reader fails its test.
  if(TARGET core_io_mesh_tests AND NOT ORVA_SANITIZE_THREAD)
    set(io_reader_dir ${CMAKE_CURRENT_BINARY_DIR}/io_reader_files)
    add_test(NAME core_io_real_readers_write
             COMMAND core_io_mesh_tests --gtest_filter=XdmfWriterTest.RealReaderFiles*)
    set_tests_properties(core_io_real_readers_write PROPERTIES
      FIXTURES_SETUP io_reader_files LABELS unit
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ORVA_IO_READER_DIR=${io_reader_dir}")
    foreach(check xdmf_meshio xdmf_h5py xdmf_series xdmf_restored)
      add_test(NAME core_io_real_readers_${check}
               COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tests/readers/${check}.py ${io_reader_dir})
      set_tests_properties(core_io_real_readers_${check} PROPERTIES
        FIXTURES_REQUIRED io_reader_files LABELS unit)
    endforeach()
  endif()
endif()

# Discontinuity geometry is saved from sets built by the discontinuity
# area's test support (its own executable: that support brings its own log
# capture).
set(io_disc_support ${CMAKE_CURRENT_LIST_DIR}/../discontinuity/tests/mesh/DiscontinuityTestSupport.cpp)
if("mesh" IN_LIST ORVA_CORE_AREAS AND "discontinuity" IN_LIST ORVA_CORE_AREAS AND EXISTS ${io_disc_support})
  file(GLOB io_disc_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/discontinuity/*.cpp)
  orva_test(core_io_discontinuity_tests
    SOURCES ${io_disc_tests} ${io_disc_support}
            ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests/OvTestMesh.cpp
    LINKS orvaCoreLib orva::hdf5
    INCLUDES ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests ${CMAKE_CURRENT_LIST_DIR}/../model/tests
             ${CMAKE_CURRENT_LIST_DIR}/../discontinuity/tests/mesh ${CMAKE_CURRENT_LIST_DIR}/tests/mesh)
endif()

# Benchmarks of the dataset writers (Google Benchmark, run by hand).
if("mesh" IN_LIST ORVA_CORE_AREAS AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests/OvTestMesh.cpp)
  orva_benchmark(core_io_benchmarks
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/benchmarks/XdmfBenchmarks.cpp
            ${CMAKE_CURRENT_LIST_DIR}/benchmarks/TextFileBenchmarks.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests/OvTestMesh.cpp
    LINKS orvaCoreLib)
  if(TARGET core_io_benchmarks)
    target_include_directories(core_io_benchmarks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests
                                                           ${CMAKE_CURRENT_LIST_DIR}/tests/mesh)
  endif()
endif()
