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

# scrapdrive_check_link_graph(): stops the configure when our own targets link each other in a cycle,
# or when a module under platform/ links anything of ours outside platform/ (the engine layer knows
# nothing of the game). Call once, after every target is defined.
function(scrapdrive_check_link_graph)
  set(dirs ${PROJECT_SOURCE_DIR})
  set(targets)
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(here DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(below DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND targets ${here})
    list(APPEND dirs ${below})
  endwhile()

  foreach(t IN LISTS targets)
    set(deps_${t})
    get_target_property(libs ${t} LINK_LIBRARIES)
    if(libs)
      foreach(lib IN LISTS libs)
        if(lib IN_LIST targets)
          list(APPEND deps_${t} ${lib})
        endif()
      endforeach()
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    if(dir MATCHES "^${PROJECT_SOURCE_DIR}/platform(/|$)")
      foreach(dep IN LISTS deps_${t})
        get_target_property(depDir ${dep} SOURCE_DIR)
        if(NOT depDir MATCHES "^${PROJECT_SOURCE_DIR}/platform(/|$)")
          message(FATAL_ERROR "${t} (platform) links ${dep}, which is outside platform/")
        endif()
      endforeach()
    endif()
  endforeach()

  # Peel off, from the bottom, targets whose own targets are all peeled.
  set(left ${targets})
  set(peeled TRUE)
  while(peeled)
    set(peeled FALSE)
    set(next)
    foreach(t IN LISTS left)
      set(blocked FALSE)
      foreach(dep IN LISTS deps_${t})
        if(dep IN_LIST left)
          set(blocked TRUE)
          break()
        endif()
      endforeach()
      if(blocked)
        list(APPEND next ${t})
      else()
        set(peeled TRUE)
      endif()
    endforeach()
    set(left ${next})
  endwhile()
  # Then peel off, from the top, targets that nothing left links: the rest are the cycles.
  set(peeled TRUE)
  while(peeled)
    set(peeled FALSE)
    set(linked)
    foreach(t IN LISTS left)
      list(APPEND linked ${deps_${t}})
    endforeach()
    set(next)
    foreach(t IN LISTS left)
      if(t IN_LIST linked)
        list(APPEND next ${t})
      else()
        set(peeled TRUE)
      endif()
    endforeach()
    set(left ${next})
  endwhile()
  if(left)
    message(FATAL_ERROR "our targets link each other in a cycle: ${left}")
  endif()
endfunction()
