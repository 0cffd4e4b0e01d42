# Helpers shared by every folder of the suite.
#
#   vx_library(NAME SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
#       one static library per source folder; its folder's parent is on the
#       include path, so headers are included as "platform/SettingsStore.h".
#   vx_program(NAME SOURCES ... [LIBS ...])   a program in bin/, installed
#       (unless VX_NO_INSTALL is set in its folder: benchmarks, test helpers).
#   vx_tool(NAME SOURCES ... [LIBS ...])      a tool in bin/, installed.
#   vx_build_tool(NAME SOURCES ... [LIBS ...])
#       a program the build runs to make its own files (pictures, resource
#       lists), in build/buildtools: never installed, never beside the programs.
#   vx_bin_data(TARGET FILES ... [DESTINATION DATA|DOC] [SUBDIR dir])
#       data copied beside the programs in the build tree; installed in the
#       data folder (DATA, the default) or the documents folder (DOC).
#   vx_install_binary(TARGET DESTINATION dir [LIBRARY])
#       installs a program or module, stripped in Release builds and with
#       its debug information split off under VX_SPLIT_DEBUG.
#   vx_test(NAME SOURCES ... [LIBS ...] [QT] [XVFB] [LABELS ...] [TIMEOUT s])
#       one GoogleTest executable; QT gives it a QApplication on the offscreen
#       platform; XVFB runs it under its own xvfb-run server for real windows.
#   vx_script_test(NAME COMMAND ... [XVFB] [LABELS ...] [TIMEOUT s])
#       a test that runs a command (an end-to-end script) in the build tree.
#   vx_atspi_test(NAME SCRIPT file.py [ARGS ...] [LABELS ...] [TIMEOUT s])
#       an end-to-end script (python3) that drives real programs over AT-SPI,
#       under its own Xvfb with its own session and accessibility buses
#       (tests/support/atspi-run; helpers in tests/support/vxatspi.py).
#   vx_fuzz_target(NAME SOURCES ... [LIBS ...] CORPUS dir)
#       a libFuzzer target; in the ordinary build it replays its corpus as a
#       test, in the VX_FUZZ build (clang) it is a real fuzzer.

# Constants a file defines and never uses are warned of as clang does: such
# a table is usually a step that was meant to be taken (gcc leaves it out of
# -Wall for C++).
set(VX_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND VX_WARNINGS -Wunused-const-variable=1)
endif()
if(VX_WERROR)
  list(APPEND VX_WARNINGS -Werror)
endif()

set(VX_SAN_FLAGS "")
if(VX_SANITIZE)
  set(VX_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
endif()
if(VX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VX_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  set(VX_SAN_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
endif()
if(VX_SAN_FLAGS)
  add_compile_options(${VX_SAN_FLAGS})
  add_link_options(${VX_SAN_FLAGS})
endif()
# Environment every test gets; the sanitizer build names its suppressions.
set(VX_TEST_ENV "")
if(VX_SANITIZE)
  set(VX_TEST_ENV "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0"
                  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()

function(_vx_common target)
  target_compile_options(${target} PRIVATE ${VX_WARNINGS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

function(vx_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${VX_WARNINGS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
endfunction()

function(vx_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  _vx_common(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_compile_definitions(${name} PRIVATE VX_VERSION="${PROJECT_VERSION}")
  if(NOT VX_NO_INSTALL)
    vx_install_binary(${name} DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endfunction()

# Installs one program or module. Release builds install it stripped (the
# build tree keeps its symbols); with VX_SPLIT_DEBUG the debug information is
# copied out first to lib/debug/.build-id/xx/yyyy.debug, which gdb and
# debuginfod find by the program's build id.
function(vx_install_binary name)
  cmake_parse_arguments(A "LIBRARY" "DESTINATION" "" ${ARGN})
  if(A_LIBRARY)
    install(TARGETS ${name} LIBRARY DESTINATION ${A_DESTINATION})
  else()
    install(TARGETS ${name} RUNTIME DESTINATION ${A_DESTINATION})
  endif()
  set(strip OFF)
  if(CMAKE_BUILD_TYPE STREQUAL "Release" OR CMAKE_BUILD_TYPE STREQUAL "MinSizeRel")
    set(strip ON)
  endif()
  if(NOT strip AND NOT VX_SPLIT_DEBUG)
    return()
  endif()
  set(code "set(f \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${A_DESTINATION}/$<TARGET_FILE_NAME:${name}>\")\n")
  if(VX_SPLIT_DEBUG)
    string(APPEND code "
      execute_process(COMMAND ${CMAKE_READELF} -n \"\${f}\" OUTPUT_VARIABLE notes)
      string(REGEX MATCH \"Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)\" _ \"\${notes}\")
      if(NOT CMAKE_MATCH_1)
        message(FATAL_ERROR \"\${f} has no build id: its debug information cannot be split off\")
      endif()
      set(d \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/debug/.build-id/\${CMAKE_MATCH_1}\")
      file(MAKE_DIRECTORY \"\${d}\")
      execute_process(COMMAND ${CMAKE_OBJCOPY} --only-keep-debug --compress-debug-sections \"\${f}\" \"\${d}/\${CMAKE_MATCH_2}.debug\" COMMAND_ERROR_IS_FATAL ANY)
      file(CHMOD \"\${d}/\${CMAKE_MATCH_2}.debug\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    ")
  endif()
  string(APPEND code "execute_process(COMMAND ${CMAKE_STRIP} --strip-unneeded --remove-section=.comment \"\${f}\" COMMAND_ERROR_IS_FATAL ANY)\n")
  install(CODE "${code}")
endfunction()

function(vx_tool name)
  vx_program(${name} ${ARGN})
endfunction()

function(vx_build_tool name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  _vx_common(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/buildtools)
endfunction()

# Data files the programs read (packs, map pages, documents): in the build
# tree they sit beside the programs, installed in the data or documents folder.
function(vx_bin_data target)
  cmake_parse_arguments(A "" "DESTINATION;SUBDIR" "FILES" ${ARGN})
  set(dest ${VX_INSTALL_DATADIR})
  if(A_DESTINATION STREQUAL "DOC")
    set(dest ${VX_INSTALL_DOCDIR})
  endif()
  if(A_SUBDIR)
    set(dest ${dest}/${A_SUBDIR})
  endif()
  install(FILES ${A_FILES} DESTINATION ${dest})
endfunction()

function(vx_test name)
  if(NOT VX_BUILD_TESTS OR VX_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "QT;XVFB" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  _vx_common(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    VX_BIN_DIR="${VX_BIN_DIR}" VX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VX_TEST_TMP="${CMAKE_BINARY_DIR}/test-tmp")
  if(A_QT OR A_XVFB)
    target_link_libraries(${name} PRIVATE ${A_LIBS} vx_test_support_qt GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${A_LIBS} vx_test_support GTest::gtest_main GTest::gmock)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set(labels ${A_LABELS})
  set(env ${VX_TEST_ENV})
  if(A_XVFB)
    list(APPEND labels xvfb)
    list(APPEND env QT_QPA_PLATFORM=xcb)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/run-xvfb $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
    if(A_QT)
      list(APPEND labels qt)
      list(APPEND env QT_QPA_PLATFORM=offscreen)
    endif()
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS "${labels}"
                       ENVIRONMENT "${env}" WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()

function(vx_script_test name)
  if(NOT VX_BUILD_TESTS OR VX_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "XVFB" "TIMEOUT" "COMMAND;LABELS;DEPENDS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set(labels ${A_LABELS} e2e)
  if(A_XVFB)
    list(APPEND labels xvfb)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/run-xvfb ${A_COMMAND})
  else()
    add_test(NAME ${name} COMMAND ${A_COMMAND})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS "${labels}"
    ENVIRONMENT "VX_BIN_DIR=${VX_BIN_DIR};VX_SOURCE_DIR=${PROJECT_SOURCE_DIR};VX_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp;${VX_TEST_ENV}"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()

function(vx_atspi_test name)
  cmake_parse_arguments(A "" "SCRIPT;TIMEOUT" "ARGS;LABELS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 180)
  endif()
  vx_script_test(${name} XVFB TIMEOUT ${A_TIMEOUT} LABELS atspi ${A_LABELS}
    COMMAND ${PROJECT_SOURCE_DIR}/tests/support/atspi-run ${A_SCRIPT} ${A_ARGS})
endfunction()

if(NOT TARGET fuzzers)
  add_custom_target(fuzzers)
endif()

function(vx_fuzz_target name)
  cmake_parse_arguments(A "" "CORPUS;SMOKE_SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT A_SMOKE_SECONDS)
    set(A_SMOKE_SECONDS 15)
  endif()
  add_executable(${name} ${A_SOURCES})
  _vx_common(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  if(VX_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzzers ${name})
    return()
  endif()
  # Ordinary build: the same entry point driven by a small main that replays
  # every file of the corpus, so a crash found once stays fixed.
  target_link_libraries(${name} PRIVATE vx_fuzz_replay)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/fuzz)
  if(VX_BUILD_TESTS)
    add_test(NAME ${name}_corpus COMMAND ${name} ${A_CORPUS})
    # Scratch files of the target stay in the build tree.
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-tmp)
    set_tests_properties(${name}_corpus PROPERTIES LABELS fuzz TIMEOUT 300
                         ENVIRONMENT "TMPDIR=${CMAKE_BINARY_DIR}/test-tmp;${VX_TEST_ENV}")
    if(VX_FUZZ_SMOKE_DIR)
      # A short real fuzzing run of the clang build, on a scratch copy of the
      # corpus so the committed corpus stays as it is.
      add_test(NAME ${name}_smoke COMMAND ${PROJECT_SOURCE_DIR}/tests/support/fuzz-smoke
               ${VX_FUZZ_SMOKE_DIR}/${name} ${A_CORPUS} ${A_SMOKE_SECONDS})
      set_tests_properties(${name}_smoke PROPERTIES LABELS "fuzz;smoke" TIMEOUT 600)
    endif()
  endif()
endfunction()

# A small program that tests start as a second process; lives beside the tests.
function(vx_test_helper name)
  if(NOT VX_BUILD_TESTS OR VX_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  _vx_common(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()

# vx_web_engine_tests(NAME... [WINDOW]): tests whose programs embed the browser
# engine (the map pages). Under the sanitizers the engine's own library frees
# some objects through a base of another size (harmless there, not our code),
# and in real windows what its graphics libraries keep cannot be told apart by
# library name, so such tests skip that one check, and WINDOW tests the leak
# check; the offscreen browser tests keep checking leaks.
function(vx_web_engine_tests)
  cmake_parse_arguments(A "WINDOW" "" "" ${ARGN})
  if(NOT VX_SANITIZE)
    return()
  endif()
  set(opts "new_delete_type_mismatch=0")
  if(A_WINDOW)
    set(opts "${opts}:detect_leaks=0")
  endif()
  foreach(t IN LISTS A_UNPARSED_ARGUMENTS)
    if(TEST ${t})
      set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=${opts}")
    endif()
  endforeach()
endfunction()
