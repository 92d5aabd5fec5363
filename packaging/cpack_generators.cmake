# Read by CPack once for each generator it runs: which install components
# go into that generator's packages, and how.
if(CPACK_GENERATOR STREQUAL "DEB")
  # One package of the Linux programs with the package's own overrides.
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL linux debian)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  # One ZIP for each platform, its files in the ZIP's root.
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL ${CPACK_ROSTRUM_ZIP_COMPONENTS})
  set(CPACK_COMPONENTS_GROUPING IGNORE)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
