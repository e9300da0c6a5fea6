# Runs PROGRAMA and requires exit status 0, exactly the line SALIDA_ESPERADA
# on standard output and nothing on standard error.
execute_process(COMMAND ${PROGRAMA}
                OUTPUT_VARIABLE salida ERROR_VARIABLE errores RESULT_VARIABLE estado)
set(fallos "")
if(NOT estado STREQUAL "0")
  string(APPEND fallos "exit status ${estado}, expected 0\n")
endif()
if(NOT salida STREQUAL "${SALIDA_ESPERADA}\n")
  string(APPEND fallos "standard output:\n${salida}\nexpected exactly:\n${SALIDA_ESPERADA}\n")
endif()
if(NOT errores STREQUAL "")
  string(APPEND fallos "standard error is not empty:\n${errores}\n")
endif()
if(fallos)
  message(FATAL_ERROR "${fallos}")
endif()
