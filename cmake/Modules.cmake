# scrapdrive_module(NAME SOURCES ... DEPS ...)
# One library target per engine or game module. The repository root is the include root,
# so headers are included as "platform/core/object.h".
function(scrapdrive_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_DEPS})
endfunction()

# scrapdrive_test(NAME SOURCES ... DEPS ... [ENVIRONMENT VAR=VALUE ...]): a GoogleTest executable
# registered with CTest. ENVIRONMENT adds variables for its tests (for example sanitizer options).
function(scrapdrive_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main)
  # Where tests find the game's content, generated assets, fixtures and built programs.
  target_compile_definitions(${name} PRIVATE
    SCRAPDRIVE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    SCRAPDRIVE_GENERATED_DIR="${SCRAPDRIVE_GENERATED_DIR}"
    SCRAPDRIVE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  # The environment is applied to the discovered tests from a script that CTest includes after the
  # discovery's own, because a list passed through gtest_discover_tests PROPERTIES is split into pairs.
  set(env "SCRAPDRIVE_CONTENT=${PROJECT_SOURCE_DIR}/content;SCRAPDRIVE_GENERATED=${SCRAPDRIVE_GENERATED_DIR};SCRAPDRIVE_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
  list(APPEND env ${T_ENVIRONMENT})
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
  file(WRITE ${script}
    "foreach(test IN LISTS ${name}_TESTS)\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT [==[${env}]==])\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
