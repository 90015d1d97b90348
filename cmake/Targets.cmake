# mc_test_optimisation(<target>)
# Test units are compiled with MC_TEST_OPTIMIZE (the default preset: -Og) rather than the
# build's level: a test body runs once, and -O2 costs a third more compile time on the units
# that dominate the build, -O1 a sixth more than -Og. What the tests exercise, the libraries,
# keeps the build's level.
function(mc_test_optimisation target)
  if(MC_TEST_OPTIMIZE)
    separate_arguments(flags UNIX_COMMAND "${MC_TEST_OPTIMIZE}")
    target_compile_options(${target} PRIVATE ${flags})
  endif()
endfunction()

# mc_precompile(<target> LIBRARY|TEST)
# Parses the heaviest headers once per build instead of once per unit (MC_PCH): every library
# reuses one precompiled header, every test suite another. Targets share compile flags, so one
# header serves them all; gcc falls back to parsing the headers if one ever does not fit.
function(mc_precompile target kind)
  if(NOT MC_PCH)
    return()
  endif()
  if(kind STREQUAL "LIBRARY")
    set(holder mc_pch_library)
    set(headers <nlohmann/json.hpp>)
  else()
    set(holder mc_pch_test)
    set(headers <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp>)
  endif()
  if(NOT TARGET ${holder})
    # Written only when its text changes: a new time stamp at every configure would rebuild the
    # holder, and after it every unit that reuses its header.
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/${holder}.cpp CONTENT "// holds the shared precompiled header\n")
    add_library(${holder} STATIC ${CMAKE_BINARY_DIR}/${holder}.cpp)
    # -pthread defines _REENTRANT, which the system headers read: every user must match.
    target_compile_options(${holder} PRIVATE -pthread)
    if(kind STREQUAL "TEST")
      target_link_libraries(${holder} PRIVATE GTest::gmock GTest::gtest)
      mc_test_optimisation(${holder})
    endif()
    target_precompile_headers(${holder} PRIVATE ${headers})
  endif()
  # -Winvalid-pch: a unit that cannot use the shared header says so instead of going slow.
  target_compile_options(${target} PRIVATE -pthread -Winvalid-pch)
  target_precompile_headers(${target} REUSE_FROM ${holder})
endfunction()

# mc_unity_tests(<target>)
# With MC_UNITY_TESTS, a suite's test files compile a few to a unit: the feature headers, fixtures
# and templates they share are parsed and generated once per batch instead of once per file. Each
# file must still compile alone (MC_UNITY_TESTS=OFF), so the files keep their own includes;
# helpers in anonymous namespaces must not share names within a suite.
# The batches are written here rather than by CMake's UNITY_BUILD, whose batches include the files
# by absolute path: ccache would then miss them in a clone in another folder. Run at the end of
# the suite's directory, so that files given their own definitions there stay out of the batches.
option(MC_UNITY_TESTS "Compile the test files of a suite in batches" ON)
set(MC_UNITY_TEST_BATCH 6 CACHE STRING "Test files per batch, at most")
function(mc_unity_tests target)
  if(MC_UNITY_TESTS)
    # A deferred call reads its arguments when it runs: the target's name is written in now.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL mc_unity_batches ${target})")
  endif()
endfunction()

function(mc_unity_batches target)
  mc_write_batches(${target} "_test\\.cpp$" ${MC_UNITY_TEST_BATCH} FALSE "test files (MC_UNITY_TESTS)")
endfunction()

# mc_write_batches(<target> <regex> <size> <sorted> <what>)
# Replaces the target's sources matching <regex> (without their own definitions) by batch units
# of at most <size> files, each including its files by path relative to the source folder.
function(mc_write_batches target pattern size sorted what)
  get_target_property(sources ${target} SOURCES)
  set(batched)
  set(kept)
  foreach(source IN LISTS sources)
    get_source_file_property(definitions ${source} COMPILE_DEFINITIONS)
    if(source MATCHES "${pattern}" AND NOT definitions)
      list(APPEND batched ${source})
    else()
      list(APPEND kept ${source})
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  if(sorted)
    list(SORT batched)
  endif()
  # Batches of even size, in order (a folder's files together).
  math(EXPR batches "(${count} + ${size} - 1) / ${size}")
  set(units)
  set(index 0)
  foreach(batch RANGE 1 ${batches})
    math(EXPR last "${count} * ${batch} / ${batches}")
    set(content "// Generated: a batch of ${target}'s ${what}.\n")
    while(index LESS last)
      list(GET batched ${index} source)
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
      string(APPEND content "#include \"${relative}\"\n")
      math(EXPR index "${index} + 1")
    endwhile()
    set(unit ${CMAKE_CURRENT_BINARY_DIR}/${target}_batch${batch}.cpp)
    # Rewritten only when it changes, so a configure run does not rebuild the target.
    file(CONFIGURE OUTPUT ${unit} CONTENT "${content}" @ONLY)
    list(APPEND units ${unit})
  endforeach()
  set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${units} ${batched})
endfunction()

# mc_unity_library(<target>)
# With MC_UNITY_LIBS, a library's sources compile a few to a unit: the headers and templates its
# files share are parsed and generated once per batch instead of once per file. Each file must
# still compile alone (MC_UNITY_LIBS=OFF), so the files keep their own includes; helpers in
# anonymous namespaces and file statics must not share names within a batch (a file added to a
# library shifts the batches: a clash then shows as a redefinition). Seven files of redemption
# cost 70 CPU s alone, 24 s in two batches, 19 s in one; batches stay that small because one
# edited file rebuilds its whole batch, and two cores still get enough units to share.
# Written here rather than by CMake's UNITY_BUILD for the reason given at mc_unity_tests (ccache
# across clones). Run at the end of the library's directory, so that files given their own
# definitions there stay out of the batches.
option(MC_UNITY_LIBS "Compile the sources of a library in batches" ON)
set(MC_UNITY_LIB_BATCH 8 CACHE STRING "Library sources per batch, at most")
function(mc_unity_library target)
  if(MC_UNITY_LIBS)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL mc_unity_library_batches ${target})")
  endif()
endfunction()

function(mc_unity_library_batches target)
  # Sorted, so that a folder's files share batches.
  mc_write_batches(${target} "\\.cpp$" ${MC_UNITY_LIB_BATCH} TRUE "sources (MC_UNITY_LIBS)")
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
  mc_precompile(${name} LIBRARY)
  mc_unity_library(${name})
  # The shell, back end, UI kit and tracking libraries reference each other; repeat the group on
  # the link line often enough for every symbol of the cycle to resolve.
  set_property(TARGET ${name} PROPERTY LINK_INTERFACE_MULTIPLICITY 6)
endfunction()

# A CTest timeout is a last guard: a case's own waits are bounded (a minute where it waits on
# another thread or process, what a loaded 2-CPU machine may take), and a shard runs many cases.
set(MC_TEST_TIMEOUT 900 CACHE STRING "Seconds after which CTest stops a test executable's shard or case")

# mc_add_gtest_shards(<target> SHARDS <n>)
# Registers a GoogleTest executable as <n> CTest tests, each running every n-th case in one
# process (GoogleTest's sharding): a process per case would cost several times the cases
# themselves (start-up, fonts, the sandbox server), one process per executable would leave cores
# idle. A failing shard's output names the failing cases (--gtest_brief prints only failures);
# one case alone: the executable with --gtest_filter.
set(MC_TEST_SHARDS 3 CACHE STRING "CTest tests each test executable's cases are split into")
function(mc_add_gtest_shards target)
  cmake_parse_arguments(ARG "" "SHARDS" "" ${ARGN})
  set(shards ${MC_TEST_SHARDS})
  if(ARG_SHARDS)
    set(shards ${ARG_SHARDS})
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(test_name ${target}.${number}of${shards})
    add_test(NAME ${test_name} COMMAND ${target} --gtest_brief=1)
    set_tests_properties(${test_name} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}"
      LABELS ${target} TIMEOUT ${MC_TEST_TIMEOUT})
  endforeach()
endfunction()

# mc_test_suite(<name> DEPS <targets...> [DIRS <folders...>] [SHARDS <n>] [EACH_CASE] [TIMEOUT <s>])
# One GoogleTest executable from every *_test.cpp below the current directory and the DIRS
# (relative to it): folders whose tests need the same libraries share one executable, linked and
# listed once. Its cases run in a few processes (mc_add_gtest_shards); with EACH_CASE, every case
# is a CTest test of its own (cases that start programs and windows, and may be skipped). TIMEOUT:
# each case's CTest timeout, longer than its own bounded waits add up to (MC_TEST_TIMEOUT by default).
function(mc_test_suite name)
  cmake_parse_arguments(ARG "EACH_CASE" "SHARDS;TIMEOUT" "DEPS;DIRS" ${ARGN})
  set(timeout ${MC_TEST_TIMEOUT})
  if(ARG_TIMEOUT)
    set(timeout ${ARG_TIMEOUT})
  endif()
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(dir IN LISTS ARG_DIRS)
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  list(FILTER sources EXCLUDE REGEX "_fuzz\\.cpp$")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} mc_test_support GTest::gmock GTest::gtest)
  mc_test_optimisation(${name})
  mc_precompile(${name} TEST)
  mc_unity_tests(${name})
  if(ARG_EACH_CASE)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${timeout} LABELS ${name})
  else()
    mc_add_gtest_shards(${name} SHARDS ${ARG_SHARDS})
  endif()
endfunction()

# The functions a headless launch runs, side by side at the start of the program's code
# (app/launch-order.txt, written by tools/launch-order.sh): scattered over the whole code, the
# launch touches three times as many pages, and a process pays for each page it touches first.
function(mc_order_launch_code target)
  set(order ${CMAKE_SOURCE_DIR}/app/launch-order.txt)
  if(MC_HAVE_LLD AND EXISTS ${order})
    target_link_options(${target} PRIVATE -Wl,--symbol-ordering-file=${order} -Wl,--no-warn-symbol-ordering)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${order})
  endif()
endfunction()
