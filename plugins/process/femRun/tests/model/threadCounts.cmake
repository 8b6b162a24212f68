# Runs threadCounts.lua (ORVA, MODEL, OUT) with every log level on, and asks
# that in each run on two threads or more the workers filled the elements
# (the same bits alone would also come from workers that never ran); which
# of them take the tasks is the scheduler's choice, so not how many.
execute_process(COMMAND ${ORVA} -verbose -o ${OUT} ${MODEL} OUTPUT_VARIABLE log ERROR_VARIABLE log
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "orva failed (${rc}):\n${log}")
endif()
string(REGEX MATCHALL "[a-z]+: [0-9]+ threads asked|filled on [0-9]+ threads, [0-9]+ of them workers" events "${log}")
set(run "")
set(runs 0)
foreach(event IN LISTS events ITEMS "end: 0 threads asked")
  if(event MATCHES "^([a-z]+): ([0-9]+) threads asked$")
    if(NOT run STREQUAL "" AND asked GREATER_EQUAL 2 AND most LESS 1)
      message(FATAL_ERROR "${run} on ${asked} threads: no worker filled the elements")
    endif()
    set(run ${CMAKE_MATCH_1})
    set(asked ${CMAKE_MATCH_2})
    set(most 0)
    math(EXPR runs "${runs} + 1")
  elseif(event MATCHES "([0-9]+) of them workers" AND CMAKE_MATCH_1 GREATER most)
    set(most ${CMAKE_MATCH_1})
  endif()
endforeach()
# Both paths on 16 counts, and the end marker.
if(NOT runs EQUAL 33)
  message(FATAL_ERROR "${runs} runs logged, 33 expected:\n${log}")
endif()
