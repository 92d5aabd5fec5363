# The MS-DOS ZIP in DOSBox: a test program of its own beside
# rostrum_dos_tests, built the same way, whose tests wait for the tests'
# fixture to make the packages.
if("dos_zip" IN_LIST ROSTRUM_PACKAGES)
  add_executable(rostrum_dos_package_tests dos_board.cpp package_test.cpp)
  foreach(property COMPILE_DEFINITIONS INCLUDE_DIRECTORIES LINK_LIBRARIES)
    get_target_property(value rostrum_dos_tests ${property})
    set_property(TARGET rostrum_dos_package_tests PROPERTY ${property} ${value})
  endforeach()
  target_link_libraries(rostrum_dos_package_tests PRIVATE rostrum_test_packages)
  target_include_directories(rostrum_dos_package_tests PRIVATE ${PROJECT_BINARY_DIR}/generated)
  target_compile_definitions(rostrum_dos_package_tests PRIVATE
    ROSTRUM_EXAMPLES="${PROJECT_SOURCE_DIR}/examples"
    ROSTRUM_DOS_TOPTEN_BUILT=$<TARGET_EXISTS:topten_dos>)
  add_dependencies(rostrum_dos_package_tests rostrum_dos_test_programs)
  gtest_discover_tests(rostrum_dos_package_tests
    PROPERTIES TIMEOUT 120 LABELS dos FIXTURES_REQUIRED packages)
endif()
