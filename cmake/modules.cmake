# drovik_module(NAME DIR DEPS ...): a static library of every .cpp below DIR.
# A module with no sources yet becomes an interface library, so the tree
# builds while subsystems are still being written.
option(DROVIK_PCH "Precompile the heavy standard and JSON headers" ON)
# The JSON library is used by most modules' sources (never by component
# headers); parsing it once per target instead of once per file saves build time.
function(drovik_precompile target)
  if(DROVIK_PCH)
    target_precompile_headers(${target} PRIVATE <nlohmann/json.hpp> <string> <vector> <memory> <functional> <map>)
  endif()
endfunction()

set(DROVIK_ENGINE_MODULES "" CACHE INTERNAL "")
set(DROVIK_GAME_MODULES "" CACHE INTERNAL "")
function(drovik_module name dir)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  set(srcs "")
  foreach(d IN LISTS dir)
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    drovik_precompile(${name})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${M_DEPS})
    target_compile_definitions(${name} PUBLIC DROVIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${M_DEPS})
    target_compile_definitions(${name} INTERFACE DROVIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  endif()
  if(name MATCHES "^engine_")
    set(DROVIK_ENGINE_MODULES ${DROVIK_ENGINE_MODULES} ${name} CACHE INTERNAL "")
  else()
    set(DROVIK_GAME_MODULES ${DROVIK_GAME_MODULES} ${name} CACHE INTERNAL "")
  endif()
endfunction()

# drovik_test_suite(NAME DIR DEPS ...): one GoogleTest executable of every
# .cpp below tests/DIR, registered with CTest.
function(drovik_test_suite name dir)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  # GoogleTest's check macros are safe after a bare if (they close their own
  # else); GCC warns about them all the same.
  target_compile_options(${name} PRIVATE -Wno-dangling-else)
  drovik_precompile(${name})
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
  target_link_libraries(${name} PRIVATE drovik_test_main ${T_DEPS} GTest::gtest GTest::gmock)
  # NO_PRETTY_VALUES: parameterised tests are named by their case, not by a dump of its bytes.
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
endfunction()
