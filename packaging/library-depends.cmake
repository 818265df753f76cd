# Run by CPack on the staged package before it is made: adds the libraries
# that the program, its modules and its own library need, as dpkg-shlibdeps
# finds them, to the package's dependencies.
set(stage "${CPACK_TEMPORARY_DIRECTORY}")
file(GLOB binaries LIST_DIRECTORIES false
  "${stage}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_ZEVRA_PROGRAM_DIR}/*")
if(NOT binaries)
  message(FATAL_ERROR "no program files under ${stage}")
endif()

# dpkg-shlibdeps wants a source package's control file, and a DEBIAN folder to
# know the package's root when it follows the run path ($ORIGIN).
file(WRITE "${stage}/debian/control" "")
file(MAKE_DIRECTORY "${stage}/DEBIAN")
execute_process(
  COMMAND dpkg-shlibdeps -O --ignore-missing-info
    "-l${stage}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_ZEVRA_PROGRAM_DIR}" ${binaries}
  WORKING_DIRECTORY "${stage}"
  OUTPUT_VARIABLE found
  ERROR_VARIABLE complaints
  RESULT_VARIABLE status
  OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE "${stage}/debian" "${stage}/DEBIAN")
if(NOT status EQUAL 0 OR NOT found MATCHES "^shlibs:Depends=(.+)$")
  message(FATAL_ERROR "dpkg-shlibdeps failed (${status}):\n${complaints}${found}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${CMAKE_MATCH_1}")
