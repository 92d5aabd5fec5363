# The Windows ZIP under wine: a test program of its own beside
# rostrum_windows_tests, built the same way, whose tests wait for the wine
# prefix and for the tests' fixture to make the packages.
if("windows_zip" IN_LIST ROSTRUM_PACKAGES)
  add_executable(rostrum_windows_package_tests wine_board.cpp package_test.cpp)
  foreach(property COMPILE_DEFINITIONS INCLUDE_DIRECTORIES LINK_LIBRARIES)
    get_target_property(value rostrum_windows_tests ${property})
    set_property(TARGET rostrum_windows_package_tests PROPERTY ${property} ${value})
  endforeach()
  target_link_libraries(rostrum_windows_package_tests PRIVATE rostrum_test_packages)
  target_include_directories(rostrum_windows_package_tests PRIVATE ${PROJECT_BINARY_DIR}/generated)
  add_dependencies(rostrum_windows_package_tests rostrum_windows rostrum topten)
  # The tests take one fixture (a list would not reach them); this one
  # stands for both: the wine prefix, and the ZIP made.
  add_test(NAME windows_zip_made
    COMMAND ${CMAKE_COMMAND} -E md5sum ${ROSTRUM_TEST_PACKAGES}/ROSTRUM-WINDOWS-${ROSTRUM_VERSION}.zip)
  set_tests_properties(windows_zip_made PROPERTIES
    FIXTURES_REQUIRED "wine;packages" FIXTURES_SETUP windows_zip LABELS windows)
  gtest_discover_tests(rostrum_windows_package_tests
    PROPERTIES FIXTURES_REQUIRED windows_zip TIMEOUT 180 LABELS windows)
endif()
