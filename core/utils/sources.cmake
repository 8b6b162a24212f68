# The table printers read value accessors: built, with their tests, when the
# value model is.
if("model" IN_LIST ORVA_CORE_AREAS)
  target_sources(orvaCoreLib PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/print/OvPrintUtilsTables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/print/StringListAccessor.cpp)
  orva_test(core_utils_print_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/print/tests/PrintTableTests.cpp
    LINKS orvaCoreLib)
endif()
