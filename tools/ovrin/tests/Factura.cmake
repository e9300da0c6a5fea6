cmake_minimum_required(VERSION 3.20)
# Lays out the scratch folder of the `ovrin run` and `ovrin check` cases: the
# example invoice definition with a database generated from its seed, and the
# cases' own definitions and data files (casos/run_*.json, casos/run_*.csv,
# casos/check_*.json), so that messages name short relative paths.
file(MAKE_DIRECTORY ${SALIDA}/factura)
file(COPY ${EJEMPLO}/factura.json ${EJEMPLO}/factura-pdf.json DESTINATION ${SALIDA}/factura)
file(GLOB _defs ${CASOS}/run_*.json ${CASOS}/run_*.csv ${CASOS}/check_*.json)
file(COPY ${_defs} DESTINATION ${SALIDA})
execute_process(COMMAND ${PYTHON} ${EJEMPLO}/generar.py ${SALIDA}/factura/factura.db RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "the example database could not be generated")
endif()
