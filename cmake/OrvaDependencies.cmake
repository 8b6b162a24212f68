# Every outside dependency is a Debian 12 package (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Network Gui Widgets Charts)
find_package(OpenMP REQUIRED COMPONENTS CXX)
find_package(Armadillo REQUIRED)
find_package(HDF5 REQUIRED COMPONENTS C CXX)

# The C++ build of Lua: a Lua error raised from C++ code unwinds C++ frames
# (runs destructors) instead of longjmp-ing over them.
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.2-c++)
pkg_check_modules(UDUNITS REQUIRED IMPORTED_TARGET udunits)

find_path(MIMALLOC_INCLUDE_DIR mimalloc.h PATH_SUFFIXES mimalloc)
find_library(MIMALLOC_LIBRARY mimalloc)
find_path(TETGEN_INCLUDE_DIR tetgen.h)
find_library(TETGEN_LIBRARY tet)
find_library(SUPERLU_LIBRARY superlu)
# The direct solver's fill-reducing ordering, and OpenBLAS's own thread control.
find_path(METIS_INCLUDE_DIR metis.h REQUIRED)
find_library(METIS_LIBRARY metis REQUIRED)
find_library(OPENBLAS_LIBRARY openblas REQUIRED)
# The direct solver's supernodal Cholesky factorisation of symmetric systems.
find_path(CHOLMOD_INCLUDE_DIR suitesparse/cholmod.h REQUIRED)
find_library(CHOLMOD_LIBRARY cholmod REQUIRED)

if(NOT TARGET orva::armadillo)
  add_library(orva::armadillo INTERFACE IMPORTED)
  target_include_directories(orva::armadillo INTERFACE ${ARMADILLO_INCLUDE_DIRS})
  target_link_libraries(orva::armadillo INTERFACE ${ARMADILLO_LIBRARIES})
  # Armadillo's bounds and size checks slow small-matrix code down:
  # off in the release tree, on in the debug and sanitizer trees. Every
  # target takes the definition from here, so the precompiled headers match.
  if(NOT ORVA_SANITIZE AND NOT ORVA_SANITIZE_THREAD)
    target_compile_definitions(orva::armadillo INTERFACE $<$<NOT:$<CONFIG:Debug>>:ARMA_NO_DEBUG>)
  endif()
endif()
if(NOT TARGET orva::hdf5)
  add_library(orva::hdf5 INTERFACE IMPORTED)
  target_include_directories(orva::hdf5 INTERFACE ${HDF5_INCLUDE_DIRS})
  target_link_libraries(orva::hdf5 INTERFACE ${HDF5_CXX_LIBRARIES} ${HDF5_LIBRARIES})
  target_compile_definitions(orva::hdf5 INTERFACE ${HDF5_DEFINITIONS})
endif()

if(ORVA_BUILD_TESTS)
  find_package(GTest REQUIRED)
  find_package(Qt5 5.15 REQUIRED COMPONENTS Test)
  # Qt gives every test the build tree's absolute path (for QFINDTESTDATA,
  # which no test uses): that would keep other clones from sharing the
  # compiler cache.
  get_target_property(qt_test_definitions Qt5::Test INTERFACE_COMPILE_DEFINITIONS)
  list(FILTER qt_test_definitions EXCLUDE REGEX "^QT_TESTCASE_BUILDDIR=")
  set_target_properties(Qt5::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${qt_test_definitions}")
endif()
if(ORVA_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()

# Debian's udunits2-data puts the XML database here; the shipped configuration points unitsDir at it.
set(ORVA_UNITS_DIR /usr/share/xml/udunits CACHE PATH "Directory holding udunits2.xml")
