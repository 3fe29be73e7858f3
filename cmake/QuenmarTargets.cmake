# One static library per source folder, named quenmar_<folder>, built from
# every .cpp file of the folder except those named in EXCLUDE.
function(quenmar_add_library folder)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;LINK;PCH" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(NOT sources)
    # A folder whose first files are still to come.
    add_library(quenmar_${folder} INTERFACE)
    target_include_directories(quenmar_${folder} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(quenmar_${folder} INTERFACE ${ARG_LINK})
    return()
  endif()
  add_library(quenmar_${folder} STATIC ${sources})
  target_include_directories(quenmar_${folder} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(quenmar_${folder} PUBLIC ${ARG_LINK})
  if(ARG_PCH)
    target_precompile_headers(quenmar_${folder} PRIVATE ${ARG_PCH})
  endif()
endfunction()

# One GoogleTest executable per test folder, test_<folder>; every test runs
# with the offscreen Qt platform.
function(quenmar_add_test folder)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${folder} ${sources})
  target_link_libraries(test_${folder} PRIVATE ${ARG_LINK} quenmar_test_support GTest::gtest GTest::gmock)
  gtest_discover_tests(test_${folder}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
