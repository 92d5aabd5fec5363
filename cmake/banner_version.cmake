# The banner's version ("ROSTRUM v0.50 by ...") is fixed text in
# app/run.cpp. A build whose version (project() in the root CMakeLists.txt)
# differs is told so when it is configured.
#
# Included: rostrum_check_banner_version(VERSION SOURCE). As a script:
#     cmake -DVERSION=0.51 -DSOURCE=app/run.cpp -P cmake/banner_version.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

function(rostrum_check_banner_version version source)
  file(STRINGS "${source}" banner_lines REGEX " ROSTRUM v[0-9]")
  string(REGEX MATCH " ROSTRUM v([0-9][0-9.]*) " banner "${banner_lines}")
  if(banner STREQUAL "")
    message(FATAL_ERROR "${source} holds no banner of the form \" ROSTRUM vX.YY \"")
  endif()
  set(banner_version ${CMAKE_MATCH_1})
  if(NOT banner_version STREQUAL version)
    message(WARNING
      "This build is version ${version}, but the banner says \"v${banner_version}\": "
      "the banner's text is fixed and stays as it is, so the programs' --version "
      "and the packages give ${version} while the banner gives v${banner_version}.")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  rostrum_check_banner_version("${VERSION}" "${SOURCE}")
endif()
