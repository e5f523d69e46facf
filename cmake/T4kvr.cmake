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

# t4kvr_area_tests(<area> [LIBS libs...] [MAIN target] [DEPENDS programs...])
# Every <name>_test.cpp in the calling folder becomes a test program
# test_<area>_<name>, its cases registered with ctest one by one.
# Files named <name>_slow_test.cpp carry the label "slow" (the long waits),
# the rest "fast". Every <name>_helper.cpp becomes a program <name>_helper
# in the output folder, for tests that need a second process.
function(t4kvr_area_tests area)
  cmake_parse_arguments(A "" "MAIN" "LIBS;DEPENDS" ${ARGN})
  if(NOT A_MAIN)
    set(A_MAIN t4kvr_testmain)
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB _helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_helper.cpp)
  file(GLOB _support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  if(_support)
    add_library(t4kvr_${area}_testsupport STATIC ${_support})
    target_link_libraries(t4kvr_${area}_testsupport PUBLIC ${A_LIBS} GTest::gtest t4kvr_testcommon)
    target_include_directories(t4kvr_${area}_testsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
    set(_supportlib t4kvr_${area}_testsupport)
  endif()
  foreach(h ${_helpers})
    get_filename_component(_stem ${h} NAME_WE)
    add_executable(${_stem} ${h})
    target_link_libraries(${_stem} PRIVATE ${_supportlib} ${A_LIBS} t4kvr_testcommon)
  endforeach()
  foreach(t ${_tests})
    get_filename_component(_stem ${t} NAME_WE)
    string(REGEX REPLACE "_test$" "" _name ${_stem})
    set(_exe test_${area}_${_name})
    add_executable(${_exe} ${t})
    target_link_libraries(${_exe} PRIVATE ${_supportlib} ${A_LIBS} ${A_MAIN} GTest::gtest)
    if(_stem MATCHES "_slow_test$")
      set(_label slow)
      set(_timeout 300)
    else()
      set(_label fast)
      set(_timeout 120)
    endif()
    gtest_discover_tests(${_exe}
      WORKING_DIRECTORY ${T4KVR_TEST_CWD}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${_label} TIMEOUT ${_timeout})
    foreach(h ${_helpers})
      get_filename_component(_hstem ${h} NAME_WE)
      add_dependencies(${_exe} ${_hstem})
    endforeach()
    # Programs the tests start (server, simulator) are built with them.
    foreach(d ${A_DEPENDS})
      if(TARGET ${d})
        add_dependencies(${_exe} ${d})
      endif()
    endforeach()
  endforeach()
endfunction()
