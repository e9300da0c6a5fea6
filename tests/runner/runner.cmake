# Console runner frame: the check routines and the failure handler
# (ovrin_runner), the self-check program and their tests.
# Included from tests/CMakeLists.txt.

# The "Stack:" listing reads routine names and source lines through
# Boost.Stacktrace on libbacktrace (Debian: libboost-stacktrace-dev to build,
# libboost-stacktrace1.74.0 at run time).
find_package(Boost 1.74 CONFIG REQUIRED COMPONENTS stacktrace_backtrace)

file(GLOB _runner_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(ovrin_runner STATIC ${_runner_srcs})
target_include_directories(ovrin_runner PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# It uses only the value model; each program links the engine parts it needs
# after it (the whole engine for the self-check program), so that the runner's
# own tests do not wait for the rest of the engine to build.
target_link_libraries(ovrin_runner PUBLIC ovrin_headers PRIVATE Boost::stacktrace_backtrace)
target_compile_definitions(ovrin_runner PRIVATE BOOST_STACKTRACE_LINK BOOST_STACKTRACE_USE_BACKTRACE)
# Debug information in every build type, so that the listing has source lines.
target_compile_options(ovrin_runner PUBLIC -g)

add_executable(test_contexto_ejecucion
  ${CMAKE_CURRENT_SOURCE_DIR}/test_contexto_ejecucion.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/escenario_contexto.cpp)
target_link_libraries(test_contexto_ejecucion PRIVATE ovrin_runner ovrin::engine)

# The delivered program: exit status 0, the one verdict line on standard
# output and nothing on standard error.
add_test(NAME contexto_ejecucion
         COMMAND ${CMAKE_COMMAND} -DPROGRAMA=$<TARGET_FILE:test_contexto_ejecucion>
                 "-DSALIDA_ESPERADA=TContextoEjecucion Ovrin OK"
                 -P ${CMAKE_CURRENT_LIST_DIR}/ComprobarSalida.cmake)

# Unit tests of the runner. lanza_fallo is a child program that the tests run
# to see the entry and the failure handler from outside the process.
add_executable(lanza_fallo ${CMAKE_CURRENT_LIST_DIR}/tests/lanza_fallo.cpp)
target_link_libraries(lanza_fallo PRIVATE ovrin_runner)
ovrin_link_subsystems(lanza_fallo values)

file(GLOB _runner_test_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/*.cpp)
list(FILTER _runner_test_srcs EXCLUDE REGEX "/lanza_fallo\\.cpp$")
add_executable(test_runner ${_runner_test_srcs})
target_link_libraries(test_runner PRIVATE ovrin_runner GTest::gtest_main)
ovrin_link_subsystems(test_runner values)
target_compile_definitions(test_runner PRIVATE
  OVRIN_LANZA_FALLO="$<TARGET_FILE:lanza_fallo>"
  OVRIN_LANZA_FALLO_FUENTE="${CMAKE_CURRENT_LIST_DIR}/tests/lanza_fallo.cpp"
  # Whether the engine itself carries source lines (builds with debug info).
  OVRIN_MOTOR_CON_LINEAS=$<IF:$<CONFIG:Release,MinSizeRel>,0,1>)
add_dependencies(test_runner lanza_fallo)
gtest_discover_tests(test_runner WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60)
