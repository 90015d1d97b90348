# Fuzz targets.
#
# mc_fuzz_target(<name> SOURCES <files...> DEPS <targets...> [CORPUS <dir>] [RUNS <n>])
#
# The sources define the libFuzzer entry `LLVMFuzzerTestOneInput`. From them come:
#  - <name>_replay, built with any compiler: feeds every file of the seed corpus
#    (default: corpus/<name> next to the calling CMakeLists.txt), then <n> deterministic
#    pseudo-random inputs (random bytes, printable text and mutations of the seeds) to the entry.
#    It is the CTest test "fuzz_<name>", so the bounded run is part of every test run, and under
#    the sanitizer preset it runs with AddressSanitizer and UndefinedBehaviorSanitizer.
#  - <name>, only when MC_FUZZ is on and the compiler is clang: the real libFuzzer binary, with
#    AddressSanitizer and UndefinedBehaviorSanitizer; the static libraries in DEPS are compiled
#    again with coverage instrumentation (once per library, shared by every fuzz target) so that
#    libFuzzer sees inside them. Its CTest test "fuzz_<name>_libfuzzer" makes <n> runs from the
#    corpus. Longer runs by hand: `<name> -max_total_time=600 <corpus dir>`.
set(MC_FUZZ_REPLAY_MAIN ${CMAKE_CURRENT_LIST_DIR}/../tests/fuzz/driver/ReplayMain.cpp)

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND MC_FUZZ)
  set(MC_FUZZ_LIBFUZZER ON)
else()
  set(MC_FUZZ_LIBFUZZER OFF)
endif()

# The instrumented copy of a static library: an object library of the same sources.
function(mc_fuzz_instrumented_objects dep out_var)
  set(objects mc_fuzz_objects_${dep})
  if(NOT TARGET ${objects})
    # What the library itself compiles: with MC_UNITY_LIBS its list holds the batches and, marked
    # as headers in the library's folder only, the sources they include. Compiling both would
    # define everything twice.
    get_target_property(listed ${dep} SOURCES)
    get_target_property(dep_dir ${dep} SOURCE_DIR)
    set(dep_sources)
    foreach(source IN LISTS listed)
      get_source_file_property(header_only ${source} DIRECTORY ${dep_dir} HEADER_FILE_ONLY)
      if(NOT header_only)
        list(APPEND dep_sources ${source})
      endif()
    endforeach()
    get_target_property(dep_links ${dep} LINK_LIBRARIES)
    add_library(${objects} OBJECT EXCLUDE_FROM_ALL ${dep_sources})
    target_include_directories(${objects} PUBLIC ${CMAKE_SOURCE_DIR})
    target_compile_options(${objects} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
    if(dep_links)
      target_link_libraries(${objects} PUBLIC ${dep_links})
    endif()
  endif()
  set(${out_var} ${objects} PARENT_SCOPE)
endfunction()

function(mc_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS;RUNS" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_RUNS)
    set(ARG_RUNS 20000)
  endif()
  if(NOT ARG_CORPUS)
    set(ARG_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  endif()

  add_executable(${name}_replay ${ARG_SOURCES} ${MC_FUZZ_REPLAY_MAIN})
  target_include_directories(${name}_replay PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name}_replay PRIVATE ${ARG_DEPS})
  add_test(NAME fuzz_${name} COMMAND ${name}_replay --runs ${ARG_RUNS} ${ARG_CORPUS})
  set_tests_properties(fuzz_${name} PROPERTIES TIMEOUT 300 LABELS fuzz)

  if(MC_FUZZ_LIBFUZZER)
    set(instrumented)
    set(plain)
    foreach(dep IN LISTS ARG_DEPS)
      get_target_property(type ${dep} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        mc_fuzz_instrumented_objects(${dep} objects)
        list(APPEND instrumented ${objects})
      else()
        list(APPEND plain ${dep})
      endif()
    endforeach()
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${instrumented} ${plain})
    # libFuzzer writes what it finds into its first folder: a scratch one, never the seeds.
    set(scratch ${CMAKE_CURRENT_BINARY_DIR}/${name}_found)
    file(MAKE_DIRECTORY ${scratch})
    add_test(NAME fuzz_${name}_libfuzzer
             COMMAND ${name} -runs=${ARG_RUNS} -seed=1 -max_len=4096 ${scratch} ${ARG_CORPUS})
    set_tests_properties(fuzz_${name}_libfuzzer PROPERTIES TIMEOUT 300 LABELS fuzz)
  endif()
endfunction()
