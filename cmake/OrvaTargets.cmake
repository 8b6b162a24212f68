# Helpers that give every library, plugin and test the same settings.

set(ORVA_WARNINGS -Wall -Wextra)

# Heavy headers compiled once per large target.
set(ORVA_PCH_QT <QString> <QStringList> <QVariant> <QMap> <QVector> <QList> <QHash> <QObject>)
set(ORVA_PCH_ARMA <armadillo>)

# The Qt macros that make moc read a source or header.
set(ORVA_QT_META_MACROS "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA")

# orva_library(name SOURCES ... [PUBLIC_LINKS ...] [PRIVATE_LINKS ...] [PCH_QT] [PCH_ARMA])
function(orva_library name)
  cmake_parse_arguments(A "PCH_QT;PCH_ARMA" "" "SOURCES;PUBLIC_LINKS;PRIVATE_LINKS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${ORVA_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LINKS} PRIVATE ${A_PRIVATE_LINKS})
  orva_precompile(${name} ${A_PCH_QT} ${A_PCH_ARMA})
  if(NOT A_PCH_QT AND NOT A_PCH_ARMA)
    orva_reuse_precompiled_header(${name} orva_library_pch)
  endif()
endfunction()

# Precompiled headers are worth it only in targets with many sources.
function(orva_precompile name)
  cmake_parse_arguments(A "PCH_QT;PCH_ARMA" "" "" ${ARGN})
  set(pch)
  if(A_PCH_QT)
    list(APPEND pch ${ORVA_PCH_QT})
  endif()
  if(A_PCH_ARMA)
    list(APPEND pch ${ORVA_PCH_ARMA})
  endif()
  if(pch)
    target_precompile_headers(${name} PRIVATE ${pch})
  endif()
endfunction()

# A source above the core spends most of its compile time parsing the Qt and
# Armadillo headers (tests GoogleTest's too): libraries, plugins, tests and
# benchmarks that link the core reuse a precompiled header of them, held by
# orva_library_pch, and by the small executables orva_test_pch and
# orva_benchmark_pch (executables, so that they are compiled with the tests'
# flags). Each holder has a twin with Armadillo's warnings off
# (<holder>_quiet), for the physics plugins, which define ARMA_WARN_LEVEL=0
# for themselves and whatever links them. Called once the core exists.
# Extra compile options of the test executables and of their precompiled
# header's holder (which must match them): the presets build test sources
# at -O0, cheaper to compile, while the libraries and plugins they exercise
# keep their tree's optimisation, so the suites run about as fast.
set(ORVA_TEST_COMPILE_OPTIONS "" CACHE STRING "Extra compile options of test executables")

function(orva_test_precompiled_header)
  foreach(suffix "" _quiet)
    # Libraries and plugins above the core: an object library, since a
    # shared one would define its own <name>_EXPORTS, which the others do not.
    set(name orva_library_pch${suffix})
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp
         CONTENT "// Holds a precompiled header that other targets reuse.\n")
    add_library(${name} OBJECT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
    orva_pch_holder_settings(${name} "${suffix}" LINKS orvaCoreLib)
    if(ORVA_BUILD_TESTS)
      orva_pch_holder(orva_test_pch${suffix} "${suffix}"
        LINKS GTest::gtest GTest::gtest_main HEADERS <gtest/gtest.h>)
      target_compile_options(orva_test_pch${suffix} PRIVATE ${ORVA_TEST_COMPILE_OPTIONS})
    endif()
    if(ORVA_BUILD_BENCHMARKS)
      orva_pch_holder(orva_benchmark_pch${suffix} "${suffix}"
        LINKS benchmark::benchmark benchmark::benchmark_main)
    endif()
  endforeach()
endfunction()

function(orva_pch_holder name suffix)
  cmake_parse_arguments(A "" "" "LINKS;HEADERS" ${ARGN})
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp
       CONTENT "// Holds a precompiled header that other targets reuse.\n")
  add_executable(${name} ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  orva_pch_holder_settings(${name} "${suffix}" LINKS orvaCoreLib ${A_LINKS} HEADERS ${A_HEADERS})
endfunction()

function(orva_pch_holder_settings name suffix)
  cmake_parse_arguments(A "" "" "LINKS;HEADERS" ${ARGN})
  target_compile_options(${name} PRIVATE ${ORVA_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LINKS})
  if(suffix STREQUAL "_quiet")
    target_compile_definitions(${name} PRIVATE ARMA_WARN_LEVEL=0)
  endif()
  target_precompile_headers(${name} PRIVATE ${ORVA_PCH_QT} ${ORVA_PCH_ARMA} ${A_HEADERS})
endfunction()

# Sets out to the given targets and every target they link, directly or
# through others; imported targets end the walk.
function(orva_link_closure out)
  set(closure)
  set(queue ${ARGN})
  while(queue)
    list(POP_FRONT queue lib)
    if(NOT TARGET ${lib} OR lib IN_LIST closure)
      continue()
    endif()
    list(APPEND closure ${lib})
    get_target_property(imported ${lib} IMPORTED)
    if(NOT imported)
      get_target_property(links ${lib} LINK_LIBRARIES)
      get_target_property(interface_links ${lib} INTERFACE_LINK_LIBRARIES)
      foreach(link ${links} ${interface_links})
        if(NOT link MATCHES "-NOTFOUND$")
          list(APPEND queue ${link})
        endif()
      endforeach()
    endif()
  endwhile()
  set(${out} ${closure} PARENT_SCOPE)
endfunction()

# Target name reuses the precompiled header of holder when it links the core.
# Decided once its folder is read, so that the links and definitions added
# after the target was made count too.
function(orva_reuse_precompiled_header name holder)
  cmake_language(EVAL CODE
    "cmake_language(DEFER CALL orva_reuse_precompiled_header_now [[${name}]] [[${holder}]])")
endfunction()

function(orva_reuse_precompiled_header_now name holder)
  if(NOT TARGET ${holder})
    return()
  endif()
  orva_link_closure(closure ${name})
  if(NOT "orvaCoreLib" IN_LIST closure)
    return()
  endif()
  # A definition that changes what Qt's or Armadillo's headers declare (such
  # as ARMA_WARN_LEVEL) makes the precompiled ones unusable.
  get_target_property(definitions ${name} COMPILE_DEFINITIONS)
  # Imported targets (Qt's QT_CORE_LIB and the like) are left out: the
  # holders link the same ones.
  foreach(lib ${closure})
    get_target_property(imported ${lib} IMPORTED)
    if(NOT imported)
      get_target_property(interface_definitions ${lib} INTERFACE_COMPILE_DEFINITIONS)
      list(APPEND definitions ${interface_definitions})
    endif()
  endforeach()
  set(header_definitions ${definitions})
  list(FILTER header_definitions INCLUDE REGEX "^(ARMA|QT)_")
  list(REMOVE_DUPLICATES header_definitions)
  if(header_definitions STREQUAL "ARMA_WARN_LEVEL=0")
    set(holder ${holder}_quiet)
  elseif(header_definitions)
    return()
  endif()
  target_precompile_headers(${name} REUSE_FROM ${holder})
endfunction()

# Sets out to every target that the folders from this one down define.
function(orva_all_targets out)
  set(all)
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND all ${targets})
  endwhile()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# Sets out to whether target name is a library, the holders of the
# libraries' precompiled header aside.
function(orva_is_library out name)
  get_target_property(type ${name} TYPE)
  if(type MATCHES "^(OBJECT|MODULE|SHARED|STATIC)_LIBRARY$" AND NOT name MATCHES "^orva_library_pch")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Libraries that the folders make themselves (the plugins' object libraries,
# test plugins) compile most of the plugins' sources: those above the core
# without a precompiled header of their own reuse the libraries' one. Called
# once every folder is added.
function(orva_precompile_other_libraries)
  orva_all_targets(targets)
  foreach(name ${targets})
    orva_is_library(library ${name})
    get_target_property(pch ${name} PRECOMPILE_HEADERS)
    get_target_property(reuse ${name} PRECOMPILE_HEADERS_REUSE_FROM)
    if(library AND NOT pch AND NOT reuse)
      orva_reuse_precompiled_header_now(${name} orva_library_pch)
    endif()
  endforeach()
endfunction()

# AUTOMOC gives every target a mocs_compilation.cpp, empty unless a source or
# its header declares a Qt meta-object; compiled with the precompiled header
# it costs as much as a small source. Targets whose sources and their headers
# name no such macro compile it without: a guess that is wrong later only
# costs time, since the file then parses its own includes. Called once every
# folder is added.
function(orva_moc_compilation_without_pch)
  orva_all_targets(targets)
  foreach(name ${targets})
    get_target_property(automoc ${name} AUTOMOC)
    get_target_property(pch ${name} PRECOMPILE_HEADERS)
    get_target_property(reuse ${name} PRECOMPILE_HEADERS_REUSE_FROM)
    if(NOT automoc OR (NOT pch AND NOT reuse))
      continue()
    endif()
    get_target_property(source_dir ${name} SOURCE_DIR)
    get_target_property(sources ${name} SOURCES)
    set(meta_object FALSE)
    foreach(source ${sources})
      if(source MATCHES "^\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE)
      cmake_path(REPLACE_EXTENSION source LAST_ONLY .h OUTPUT_VARIABLE header)
      foreach(file ${source} ${header})
        if(EXISTS ${file} AND NOT IS_DIRECTORY ${file})
          file(STRINGS ${file} hits REGEX "${ORVA_QT_META_MACROS}|#include +[\"<](moc_[^\">]*\\.cpp|[^\">]*\\.moc)[\">]" LIMIT_COUNT 1)
          if(hits)
            set(meta_object TRUE)
            break()
          endif()
        endif()
      endforeach()
      if(meta_object)
        break()
      endif()
    endforeach()
    if(NOT meta_object)
      get_target_property(autogen_dir ${name} AUTOGEN_BUILD_DIR)
      if(NOT autogen_dir)
        get_target_property(binary_dir ${name} BINARY_DIR)
        set(autogen_dir ${binary_dir}/${name}_autogen)
      endif()
      set_source_files_properties(${autogen_dir}/mocs_compilation.cpp TARGET_DIRECTORY ${name}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# Everything `orva` needs to run a model: the target `runtime` (defined once
# every folder is added) builds these and what they link, and no test or
# benchmark. Plugins join it through orva_plugin.
function(orva_runtime)
  set_property(GLOBAL APPEND PROPERTY ORVA_RUNTIME_TARGETS ${ARGN})
endfunction()

# orva_plugin(name CATEGORY dir SOURCES ... INFO file.lua [LINKS ...])
# Plugins are SHARED (other plugins link some of them) and named without the
# "lib" prefix so that name.so lies beside its information file name.lua.
function(orva_plugin name)
  cmake_parse_arguments(A "PCH_QT;PCH_ARMA" "INFO" "SOURCES;LINKS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${ORVA_PLUGIN_DIR}
    BUILD_RPATH "\$ORIGIN;\$ORIGIN/..")
  target_compile_options(${name} PRIVATE ${ORVA_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_LINKS})
  orva_precompile(${name} ${A_PCH_QT} ${A_PCH_ARMA})
  if(NOT A_PCH_QT AND NOT A_PCH_ARMA)
    orva_reuse_precompiled_header(${name} orva_library_pch)
  endif()
  orva_runtime(${name})
  if(A_INFO)
    configure_file(${A_INFO} ${ORVA_PLUGIN_DIR}/${name}.lua COPYONLY)
  endif()
endfunction()

# nofloat marks the executables that do no floating-point work (the monitor,
# its protocol, widgets): the suite's runs under other OpenBLAS kernels leave
# them out (test preset release-kernels). It adds to the kind label too.
# Labels that pick the executables a sanitizer tree builds and runs:
# threads (ThreadSanitizer) and input, the readers of outside input
# (AddressSanitizer and UBSan). They add to the kind label (unit unless the
# test names another, such as long or process). Each collects its targets in
# the global property ORVA_<label>_TESTS, built by the target <label>_tests.
set(ORVA_SANITIZER_LABELS threads input)
# Test targets of other folders named here count as labelled threads.
set(ORVA_THREADED_TESTS uniformGridMesh_tests meshMapRun_tests femRun_solver_tests orvaMonitor_load_tests)

# The core's in-memory test mesh, which the tests and benchmarks of many
# folders name among their sources: compiled once, into the object library
# orvaTestMesh, whose objects take its place.
set(ORVA_TEST_MESH_SOURCE ${PROJECT_SOURCE_DIR}/core/mesh/tests/OvTestMesh.cpp)

function(orva_shared_test_sources out)
  set(sources)
  foreach(source ${ARGN})
    if(NOT source MATCHES "^\\$<")
      cmake_path(ABSOLUTE_PATH source NORMALIZE OUTPUT_VARIABLE path)
      if(path STREQUAL ORVA_TEST_MESH_SOURCE)
        if(NOT TARGET orvaTestMesh)
          add_library(orvaTestMesh OBJECT ${ORVA_TEST_MESH_SOURCE})
          target_include_directories(orvaTestMesh PUBLIC ${PROJECT_SOURCE_DIR}/core/mesh/tests)
          target_compile_options(orvaTestMesh PRIVATE ${ORVA_WARNINGS})
          target_link_libraries(orvaTestMesh PUBLIC orvaCoreLib)
          orva_reuse_precompiled_header(orvaTestMesh orva_library_pch)
        endif()
        set(source $<TARGET_OBJECTS:orvaTestMesh>)
      endif()
    endif()
    list(APPEND sources ${source})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# orva_test_paths(target MACRO value ...)
# Paths of the checkout and the build tree that a test or benchmark needs, as
# string macros of the header OrvaTestPaths.h generated for the target (values
# may be generator expressions). On the command line they would put the
# clone's absolute path into every compile of the target, and no other clone
# could reuse the compiler cache; in the header they reach only the sources
# that include it.
function(orva_test_paths name)
  get_target_property(dir ${name} ORVA_TEST_PATHS_DIR)
  if(NOT dir)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name}.paths)
    set_target_properties(${name} PROPERTIES ORVA_TEST_PATHS_DIR ${dir})
    target_include_directories(${name} PRIVATE ${dir})
    cmake_language(EVAL CODE "cmake_language(DEFER CALL orva_write_test_paths [[${name}]])")
  endif()
  set_property(TARGET ${name} APPEND PROPERTY ORVA_TEST_PATHS ${ARGN})
endfunction()

function(orva_write_test_paths name)
  get_target_property(dir ${name} ORVA_TEST_PATHS_DIR)
  get_target_property(pairs ${name} ORVA_TEST_PATHS)
  set(content "// Generated by CMake: paths of this checkout and build tree.\n#pragma once\n")
  while(pairs)
    list(POP_FRONT pairs macro value)
    string(APPEND content "#define ${macro} \"${value}\"\n")
  endwhile()
  file(GENERATE OUTPUT ${dir}/OrvaTestPaths.h CONTENT "${content}")
endfunction()

# Sources are compiled eight to a translation unit (a unity source): each
# compile pays a second or so for the precompiled header and emits its own
# copy of every inline function and template it uses. Libraries and test
# executables get theirs once every folder is added (orva_unity_build).
set(ORVA_UNITY_BATCH 8)
set(ORVA_UNITY_NOT_NAMES static_assert decltype alignas sizeof noexcept operator main)

# Sets out to the unqualified names that a source declares at file scope
# (functions, variables, types, aliases: the lines at column 0), and key to
# its file-scope using-directives and using-declarations, which reach the
# sources after it: only sources with the same ones share a unity source.
# Both are "-" when it must be compiled as it is: a macro would reach the
# sources after it, and moc and uic must see the source or its header
# themselves. Macro-like names (all capitals) and forward declarations are
# left out.
function(orva_file_scope_names out key source)
  file(STRINGS ${source} alone LIMIT_COUNT 1 REGEX
       "^#define |${ORVA_QT_META_MACROS}|#include +[\"<](moc_|ui_)|\\.moc[\">]")
  cmake_path(REPLACE_EXTENSION source LAST_ONLY .h OUTPUT_VARIABLE header)
  if(NOT alone AND EXISTS ${header})
    file(STRINGS ${header} alone LIMIT_COUNT 1 REGEX "${ORVA_QT_META_MACROS}")
  endif()
  if(alone)
    set(${out} - PARENT_SCOPE)
    set(${key} - PARENT_SCOPE)
    return()
  endif()
  file(STRINGS ${source} lines REGEX "^[A-Za-z_]")
  set(names)
  set(usings)
  foreach(line IN LISTS lines)
    set(name)
    if(line MATCHES "^using +namespace |^using [^=]*;")
      list(APPEND usings "${line}")
    elseif(line MATCHES "^namespace")
      continue()
    elseif(line MATCHES "^(struct|class|union|enum)( +class| +struct)? +([A-Za-z_][A-Za-z0-9_]*) *[^ ;]")
      set(name ${CMAKE_MATCH_3})
    elseif(line MATCHES "^using +([A-Za-z_][A-Za-z0-9_]*) *=")
      set(name ${CMAKE_MATCH_1})
    elseif(line MATCHES "^typedef .*[^A-Za-z0-9_]([A-Za-z_][A-Za-z0-9_]*) *;")
      set(name ${CMAKE_MATCH_1})
    elseif(line MATCHES "^(struct|class|union|enum)")
      continue()
    elseif(line MATCHES "([A-Za-z_][A-Za-z0-9_:]*) *([[({=;]|$)")
      set(name ${CMAKE_MATCH_1})
    endif()
    if(name AND NOT name MATCHES ":|^[A-Z0-9_]+$" AND NOT name IN_LIST ORVA_UNITY_NOT_NAMES)
      list(APPEND names ${name})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(SORT usings)
  string(REPLACE ";" "," usings "${usings}")
  set(${out} ${names} PARENT_SCOPE)
  set(${key} "${usings}" PARENT_SCOPE)
endfunction()

# Rewrites the sources of target name into unity sources. A source joins the
# first one that has room, its using-directives and none of its file-scope
# names, for a file-local name (anonymous namespace, static) reaches the
# sources after it: a clash may not fail to compile but bind a later
# source's call to the earlier one. The unity sources include theirs by a path relative to themselves
# (CMake's own unity build writes the checkout's absolute path, and no other
# clone could reuse the compiler cache). Sources with compile properties of
# their own (or SKIP_UNITY_BUILD_INCLUSION), generated ones and single
# leftovers are compiled as they are. The batches are made at configure
# time: a name added to a source later is seen at the next configure.
function(orva_unity_sources name)
  get_target_property(source_dir ${name} SOURCE_DIR)
  get_target_property(binary_dir ${name} BINARY_DIR)
  get_target_property(sources ${name} SOURCES)
  set(dir ${binary_dir}/${name}.unity)
  set(plain)
  set(count 0)
  foreach(source ${sources})
    set(names -)
    set(key -)
    if(NOT source MATCHES "^\\$<" AND source MATCHES "\\.cpp$")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
      set(own)
      foreach(property GENERATED SKIP_UNITY_BUILD_INCLUSION SKIP_PRECOMPILE_HEADERS COMPILE_OPTIONS
                       COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
        get_source_file_property(value ${path} TARGET_DIRECTORY ${name} ${property})
        if(value)
          set(own TRUE)
        endif()
      endforeach()
      if(NOT own AND EXISTS ${path})
        orva_file_scope_names(names key ${path})
      endif()
    endif()
    if(names STREQUAL "-")
      list(APPEND plain ${source})
      continue()
    endif()
    set(taken)
    foreach(n ${names})
      list(APPEND taken ${holders_${n}})
    endforeach()
    set(chosen ${count})
    set(i 0)
    while(i LESS count)
      if(size_${i} LESS ORVA_UNITY_BATCH AND key_${i} STREQUAL key AND NOT i IN_LIST taken)
        set(chosen ${i})
        break()
      endif()
      math(EXPR i "${i} + 1")
    endwhile()
    if(chosen EQUAL count)
      set(size_${count} 0)
      set(key_${count} "${key}")
      set(batch_${count})
      math(EXPR count "${count} + 1")
    endif()
    list(APPEND batch_${chosen} ${path})
    math(EXPR size_${chosen} "${size_${chosen}} + 1")
    foreach(n ${names})
      list(APPEND holders_${n} ${chosen})
    endforeach()
  endforeach()
  set(unity_sources)
  set(i 0)
  while(i LESS count)
    if(size_${i} EQUAL 1)
      list(APPEND plain ${batch_${i}})
    else()
      set(content "// Generated by CMake: sources of ${name} compiled as one.\n")
      foreach(source ${batch_${i}})
        cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${dir} OUTPUT_VARIABLE relative)
        string(APPEND content "#include \"${relative}\"\n")
      endforeach()
      set(unity ${dir}/${name}_${i}.cpp)
      file(CONFIGURE OUTPUT ${unity} CONTENT "${content}")
      list(APPEND unity_sources ${unity})
    endif()
    math(EXPR i "${i} + 1")
  endwhile()
  # A type of an included source that uses its anonymous namespace is not
  # the fault this warning looks for.
  set_source_files_properties(${unity_sources} TARGET_DIRECTORY ${name}
    PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  set_property(TARGET ${name} PROPERTY SOURCES ${plain} ${unity_sources})
endfunction()

# The libraries' sources join unity sources only where asked (the sanitizer
# presets): a unity source changes what GCC inlines, and the release tree's
# libraries are what users run and benchmarks time (the contact search ran
# a sixth slower). Test sources join them in every tree.
option(ORVA_UNITY_LIBRARIES "Compile library and plugin sources in unity sources too" OFF)

# Unity sources for every test executable and, with ORVA_UNITY_LIBRARIES,
# every library; called once every folder is added.
function(orva_unity_build)
  orva_all_targets(targets)
  foreach(name ${targets})
    orva_is_library(library ${name})
    get_target_property(test ${name} ORVA_TEST)
    if(test OR (library AND ORVA_UNITY_LIBRARIES))
      orva_unity_sources(${name})
    endif()
  endforeach()
endfunction()

# orva_discovered_test_labels(target label ...): the labels of every test
# that gtest_discover_tests, called before, finds in target. A list handed to
# the discovery's PROPERTIES passes through several list expansions and
# comes out split into property names unless escaped once per expansion;
# here a CTest script that runs after the discovered tests' file sets them
# from a bracket argument, which no expansion touches.
function(orva_discovered_test_labels target)
  list(JOIN ARGN ";" labels)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  file(CONFIGURE OUTPUT ${script} @ONLY CONTENT [==[
foreach(t IN LISTS @target@_TESTS)
  set_tests_properties("${t}" PROPERTIES LABELS [=[@labels@]=])
endforeach()
]==])
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# orva_test(name SOURCES ... LINKS ... [LABELS ...] [RESOURCE_LOCK lock])
# One GoogleTest executable per library's tests/ folder. Tests sharing a
# fixed port carry the same RESOURCE_LOCK so that CTest never runs two at once.
function(orva_test name)
  if(NOT ORVA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "RESOURCE_LOCK" "SOURCES;LINKS;LABELS;INCLUDES" ${ARGN})
  orva_shared_test_sources(sources ${A_SOURCES})
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES ORVA_TEST ON)
  target_include_directories(${name} PRIVATE ${A_INCLUDES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${ORVA_BIN_DIR};${ORVA_PLUGIN_DIR}")
  target_compile_options(${name} PRIVATE ${ORVA_WARNINGS} ${ORVA_TEST_COMPILE_OPTIONS})
  target_link_libraries(${name} PRIVATE ${A_LINKS} GTest::gtest GTest::gtest_main)
  orva_reuse_precompiled_header(${name} orva_test_pch)
  target_compile_definitions(${name} PRIVATE ORVA_UNITS_DIR="${ORVA_UNITS_DIR}")
  orva_test_paths(${name} ORVA_TEST_DATA_DIR "${CMAKE_CURRENT_SOURCE_DIR}"
    ORVA_BIN_DIR "${ORVA_BIN_DIR}" ORVA_PLUGIN_DIR "${ORVA_PLUGIN_DIR}")
  set(labels ${A_LABELS})
  if(name IN_LIST ORVA_THREADED_TESTS AND NOT "threads" IN_LIST labels)
    list(APPEND labels threads)
  endif()
  set(kind ${labels})
  if(kind)
    list(REMOVE_ITEM kind ${ORVA_SANITIZER_LABELS} nofloat)
  endif()
  if(NOT kind)
    list(PREPEND labels unit)
  endif()
  foreach(label IN LISTS ORVA_SANITIZER_LABELS)
    if(label IN_LIST labels)
      set_property(GLOBAL APPEND PROPERTY ORVA_${label}_TESTS ${name})
    endif()
  endforeach()
  # The executable as one test, labelled whole: what the sanitizer trees run
  # (a sanitized process's start-up would dominate; under ThreadSanitizer
  # only the threaded executables), and the release suite's runs under other
  # BLAS kernels, where some 2,600 start-ups of 40 ms were a third of a run.
  # The release suite itself runs the discovered cases, labelled case.
  if(NOT ORVA_SANITIZE_THREAD OR "threads" IN_LIST labels)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES LABELS "${labels};whole" ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    if(A_RESOURCE_LOCK)
      set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${A_RESOURCE_LOCK})
    endif()
  endif()
  if(ORVA_SANITIZE OR ORVA_SANITIZE_THREAD)
    return()
  endif()
  set(lock)
  if(A_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${A_RESOURCE_LOCK})
  endif()
  # A long pass may run a quick executable's cases again with more rounds;
  # labels are set by test name, so its cases take a prefix of their own or
  # the quick ones would be labelled long too and left out of the suite.
  set(prefix)
  if("long" IN_LIST labels)
    set(prefix TEST_PREFIX "long.")
  endif()
  gtest_discover_tests(${name} ${prefix}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${lock}
    DISCOVERY_TIMEOUT 60)
  orva_discovered_test_labels(${name} ${labels} case)
endfunction()

# One target per sanitizer label building its executables; called once,
# after every folder has added its tests.
function(orva_label_targets)
  foreach(label IN LISTS ORVA_SANITIZER_LABELS)
    get_property(tests GLOBAL PROPERTY ORVA_${label}_TESTS)
    add_custom_target(${label}_tests)
    if(tests)
      add_dependencies(${label}_tests ${tests})
    endif()
  endforeach()
endfunction()

# orva_benchmark(name SOURCES ... LINKS ...): built always, run by hand.
function(orva_benchmark name)
  if(NOT ORVA_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  orva_shared_test_sources(sources ${A_SOURCES})
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/benchmarks)
  target_link_libraries(${name} PRIVATE ${A_LINKS} benchmark::benchmark benchmark::benchmark_main)
  orva_reuse_precompiled_header(${name} orva_benchmark_pch)
endfunction()

# The femRun physics tests call Lua materials from worker threads.
list(APPEND ORVA_THREADED_TESTS femRun_physics_tests)
