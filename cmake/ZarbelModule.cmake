# zarbel_module(NAME DEPS lib...)
# One static library zb_NAME from the folder's *.cc files (less *_test.cc and
# *_main.cc), and one test program NAME_test from its *_test.cc files.
function(zarbel_module name)
  cmake_parse_arguments(M "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc)
  file(GLOB mains CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_main.cc)
  foreach(f IN LISTS tests mains)
    list(REMOVE_ITEM srcs ${f})
  endforeach()
  add_library(zb_${name} STATIC ${srcs})
  target_include_directories(zb_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(zb_${name} PUBLIC ${M_DEPS})
  if(ZARBEL_TESTS AND tests)
    add_executable(${name}_test ${tests})
    target_link_libraries(${name}_test PRIVATE zb_${name} zb_testutil ${M_TEST_DEPS}
                          GTest::gtest GTest::gtest_main Threads::Threads)
    gtest_discover_tests(${name}_test DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8")
  endif()
endfunction()

# zarbel_program(TARGET OUTPUT_NAME main.cc LIBS lib...)
function(zarbel_program target source)
  cmake_parse_arguments(P "" "" "LIBS" ${ARGN})
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE ${P_LIBS} Threads::Threads)
endfunction()
