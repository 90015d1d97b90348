# mc_precompile(<target> <headers...>)
# Parses the heaviest headers once per target instead of once per unit (MC_PCH).
function(mc_precompile target)
  if(MC_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# mc_library(<name> DEPS <targets...>)
# Builds every .cpp below the current source directory (recursively) into one static library.
# Includes are written from the repository root: #include "platform/foundation/RunLoop.h".
function(mc_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  # A subfolder with its own CMakeLists.txt is a library of its own (Source/backend/model).
  file(GLOB_RECURSE nested_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(nested IN LISTS nested_lists)
    get_filename_component(nested_dir ${nested} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${nested_dir}/")
  endforeach()
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  mc_precompile(${name} <nlohmann/json.hpp>)
  # The shell, back end, UI kit and tracking libraries reference each other; repeat the group on
  # the link line often enough for every symbol of the cycle to resolve.
  set_property(TARGET ${name} PROPERTY LINK_INTERFACE_MULTIPLICITY 6)
endfunction()

# mc_test_suite(<name> DEPS <targets...>)
# One GoogleTest executable from every *_test.cpp below the current directory.
function(mc_test_suite name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_fuzz\\.cpp$")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} mc_test_support GTest::gmock GTest::gtest)
  mc_precompile(${name} <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp>)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()
