# Helpers shared by the folder build files.

# t4kvr_sources(<var> <dir>): every C++ source directly in <dir>.
function(t4kvr_sources var dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  set(${var} ${_src} PARENT_SCOPE)
endfunction()

# The working folder of the tests: the tool reads its dashb/, language/ and
# font/ folders from its working folder. The tests see the dashboard forms
# of the output folder but no language database, so that every text id stays
# as it is (the language tests and the gallery load the shipped database
# themselves).
set(T4KVR_TEST_CWD ${CMAKE_BINARY_DIR}/testcwd)
file(MAKE_DIRECTORY ${T4KVR_TEST_CWD})
if(NOT IS_SYMLINK ${T4KVR_TEST_CWD}/dashb AND NOT EXISTS ${T4KVR_TEST_CWD}/dashb)
  file(CREATE_LINK ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/dashb ${T4KVR_TEST_CWD}/dashb SYMBOLIC)
endif()

# t4kvr_qt_pch(<target>): with T4KVR_PCH, the Qt Widgets headers of <target>
# are parsed once for all its files. Only the build that asks for it does so,
# so that the default build still shows a file that misses an include.
function(t4kvr_qt_pch target)
  if(T4KVR_PCH)
    target_precompile_headers(${target} PRIVATE <QtWidgets/QtWidgets>)
  endif()
endfunction()

# t4kvr_area_tests(<area> [LIBS libs...] [MAIN target] [DEPENDS programs...])
# Every <name>_test.cpp in the calling folder becomes a test program
# test_<area>_<name>, its cases registered with ctest one by one.
# Files named <name>_slow_test.cpp carry the label "slow" (the long waits),
# the rest "fast". Every <name>_helper.cpp becomes a program <name>_helper
# in the output folder, for tests that need a second process.
#
# With T4KVR_TEST_BUNDLES=ON (the test command builds so) the files of an area
# are linked into one program per label instead, tests_<area> and
# tests_<area>_slow: linking the big libraries once per area rather than once
# per file is most of a whole build's time. Each file is then an object
# library test_<area>_<name>, so that settings of one file
# (target_compile_definitions, target_link_libraries, add_dependencies on
# test_<area>_<name>) hold in both forms. ctest still runs every case in a
# process of its own, with the same name, label and time-out. A file that
# changes its whole process before main (discnet::enter: a network
# namespace) stays a program of its own.
function(t4kvr_area_tests area)
  cmake_parse_arguments(A "" "MAIN" "LIBS;DEPENDS" ${ARGN})
  if(NOT A_MAIN)
    set(A_MAIN t4kvr_testmain)
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB _helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_helper.cpp)
  file(GLOB _support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  set(_supportlib "")
  if(_support)
    add_library(t4kvr_${area}_testsupport STATIC ${_support})
    target_link_libraries(t4kvr_${area}_testsupport PUBLIC ${A_LIBS} GTest::gtest t4kvr_testcommon)
    target_include_directories(t4kvr_${area}_testsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
    set(_supportlib t4kvr_${area}_testsupport)
  endif()
  set(_helpertargets "")
  foreach(h ${_helpers})
    get_filename_component(_stem ${h} NAME_WE)
    add_executable(${_stem} ${h})
    target_link_libraries(${_stem} PRIVATE ${_supportlib} ${A_LIBS} t4kvr_testcommon)
    list(APPEND _helpertargets ${_stem})
  endforeach()
  set(_links ${_supportlib} ${A_LIBS} ${A_MAIN} GTest::gtest)
  # In the bundled form the test files of an area share one precompiled
  # header (GoogleTest, the standard library and, where the area links it, Qt
  # Widgets): parsing those headers again for every file was most of the
  # tests' build time. It is made once, by an object library of its own with
  # the area's settings, and reused by every test file of the area.
  set(_pch "")
  if(T4KVR_PCH AND T4KVR_TEST_BUNDLES AND _tests)
    set(_pch t4kvr_${area}_testpch)
    add_library(${_pch} OBJECT ${PROJECT_SOURCE_DIR}/tests/common/test_pch.cpp)
    target_link_libraries(${_pch} PRIVATE ${_links})
    target_precompile_headers(${_pch} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common/test_pch.h)
    set_target_properties(${_pch} PROPERTIES AUTOMOC OFF)
  endif()
  foreach(t ${_tests})
    get_filename_component(_stem ${t} NAME_WE)
    string(REGEX REPLACE "_test$" "" _name ${_stem})
    set(_target test_${area}_${_name})
    if(_stem MATCHES "_slow_test$")
      set(_label slow)
    else()
      set(_label fast)
    endif()
    # Only a file that declares a QObject class of its own needs moc: for the
    # others the per-target moc step is time spent on nothing.
    file(STRINGS ${t} _qobject REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
    set(_own TRUE)
    if(T4KVR_TEST_BUNDLES)
      file(STRINGS ${t} _wholeprocess REGEX "discnet::enter[ \t]*\\(")
      if(NOT _wholeprocess)
        set(_own FALSE)
      endif()
    endif()
    if(_own)
      add_executable(${_target} ${t})
      target_link_libraries(${_target} PRIVATE ${_links})
      _t4kvr_test_program(${_target} ${_label} "${_helpertargets};${A_DEPENDS}")
    else()
      add_library(${_target} OBJECT ${t})
      target_link_libraries(${_target} PRIVATE ${_links})
      if(_pch)
        target_precompile_headers(${_target} REUSE_FROM ${_pch})
      endif()
      set(_bundle tests_${area})
      if(_label STREQUAL "slow")
        set(_bundle tests_${area}_slow)
      endif()
      if(NOT TARGET ${_bundle})
        add_executable(${_bundle})
        target_link_libraries(${_bundle} PRIVATE ${_links})
        set_target_properties(${_bundle} PROPERTIES AUTOMOC OFF)
        _t4kvr_test_program(${_bundle} ${_label} "${_helpertargets};${A_DEPENDS}")
      endif()
      target_link_libraries(${_bundle} PRIVATE ${_target})
    endif()
    if(NOT _qobject)
      set_target_properties(${_target} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
endfunction()

# t4kvr_scaled_seconds(<var> <seconds>): a ctest time limit scaled as the
# tests scale their own waits (testenv's scaledWaitMs): by 4 in a sanitizer
# build, whose programs run several times slower, or by T4KVR_TEST_WAIT_SCALE
# when it is set at configure time. A limit only stops a stuck test; on a
# loaded machine a sound one must not run out before the waits it holds.
function(t4kvr_scaled_seconds var seconds)
  set(_scale 1)
  if(T4KVR_SANITIZE)
    set(_scale 4)
  endif()
  if(DEFINED ENV{T4KVR_TEST_WAIT_SCALE} AND "$ENV{T4KVR_TEST_WAIT_SCALE}" MATCHES "^([1-9][0-9]?|100)$")
    set(_scale $ENV{T4KVR_TEST_WAIT_SCALE})
  endif()
  math(EXPR _s "${seconds} * ${_scale}")
  set(${var} ${_s} PARENT_SCOPE)
endfunction()

# t4kvr_test_timeout(<var> <label>): the ctest time limit of a test of the
# label: 300 s for "slow" (the long waits), 120 s for the rest, scaled.
function(t4kvr_test_timeout var label)
  if(label STREQUAL "slow")
    t4kvr_scaled_seconds(_t 300)
  else()
    t4kvr_scaled_seconds(_t 120)
  endif()
  set(${var} ${_t} PARENT_SCOPE)
endfunction()

# Registers the cases of a test program with ctest, one by one, with the
# label's time-out; the helpers and programs the tests start are built with it.
function(_t4kvr_test_program exe label deps)
  t4kvr_test_timeout(_timeout ${label})
  # Listing a program's cases runs it once; a sanitized program starts slower.
  t4kvr_scaled_seconds(_discovery 60)
  gtest_discover_tests(${exe}
    WORKING_DIRECTORY ${T4KVR_TEST_CWD}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT ${_discovery}
    PROPERTIES LABELS ${label} TIMEOUT ${_timeout})
  foreach(d ${deps})
    if(TARGET ${d})
      add_dependencies(${exe} ${d})
    endif()
  endforeach()
endfunction()
