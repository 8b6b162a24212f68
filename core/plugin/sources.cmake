# Fixture plugins of the loader tests, built beside the test executable's
# sources into one folder; the tests link them into temporary plugin folders.

if(NOT ORVA_BUILD_TESTS)
  return()
endif()

set(orva_fixture_src ${CMAKE_CURRENT_SOURCE_DIR}/plugin/tests/fixture)
set(orva_fixture_dir ${CMAKE_CURRENT_BINARY_DIR}/plugin-fixtures)

# orva_fixture_plugin(name library revision "lib,rev,lib,rev")
function(orva_fixture_plugin name library revision dependencies)
  add_library(${name} MODULE ${orva_fixture_src}/OvFixturePlugin.cpp ${orva_fixture_src}/fixture.qrc)
  set_target_properties(${name} PROPERTIES
    PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${orva_fixture_dir} BUILD_RPATH "${ORVA_BIN_DIR}")
  target_compile_options(${name} PRIVATE ${ORVA_WARNINGS})
  target_compile_definitions(${name} PRIVATE
    FIXTURE_NAME="${name}" FIXTURE_LIBRARY="${library}" FIXTURE_REVISION="${revision}"
    FIXTURE_DEPENDENCIES="${dependencies}")
  target_link_libraries(${name} PRIVATE orvaCoreLib)
endfunction()

orva_fixture_plugin(fixtureAlpha plugins/test/fixtureAlpha 101 "orvaCoreLib,4121")
orva_fixture_plugin(fixtureBeta plugins/test/fixtureBeta 202 "orvaCoreLib,4121,plugins/test/fixtureAlpha,101")
orva_fixture_plugin(fixtureWrongRevision plugins/test/fixtureWrongRevision 303 "orvaCoreLib,9999")
orva_fixture_plugin(fixtureGhostDependency plugins/test/fixtureGhostDependency 404 "plugins/test/ghost,1")

foreach(kind NotFactory NotPlugin)
  add_library(fixture${kind} MODULE ${orva_fixture_src}/OvFixture${kind}.cpp)
  set_target_properties(fixture${kind} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${orva_fixture_dir})
  target_compile_options(fixture${kind} PRIVATE ${ORVA_WARNINGS})
  target_link_libraries(fixture${kind} PRIVATE Qt5::Core)
endforeach()

set(orva_fixture_targets fixtureAlpha fixtureBeta fixtureWrongRevision fixtureGhostDependency
    fixtureNotFactory fixtureNotPlugin)

# The test executable is defined after this file is read.
function(orva_wire_plugin_fixtures dir)
  if(TARGET core_plugin_tests)
    add_dependencies(core_plugin_tests ${ARGN})
    orva_test_paths(core_plugin_tests ORVA_PLUGIN_FIXTURE_DIR "${dir}")
  endif()
endfunction()
cmake_language(DEFER CALL orva_wire_plugin_fixtures ${orva_fixture_dir} ${orva_fixture_targets})
