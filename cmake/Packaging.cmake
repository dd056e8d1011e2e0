# What `cmake --install` puts where, and the Debian package that cpack makes
# of it: the three programs side by side in one bin folder (zarbel finds its
# companions there) and their manual pages in section 1.
include(GNUInstallDirs)

install(TARGETS zarbel KOLP.EXE LHA.EXE RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES
  ${PROJECT_SOURCE_DIR}/man/zarbel.1 ${PROJECT_SOURCE_DIR}/man/KOLP.EXE.1 ${PROJECT_SOURCE_DIR}/man/LHA.EXE.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME zarbel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZARBEL")
set(CPACK_PACKAGE_CONTACT "ZARBEL maintainers <zarbel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "daily backups into LZH archives, with a DOS view of the world")
set(CPACK_PACKAGE_DESCRIPTION
  "zarbel lists the files that changed (with its lister KOLP.EXE) and packs them\n\
into an LZH archive (with its archiver LHA.EXE). Paths are written as on\n\
MS-DOS, with drive letters and backslashes; the archives read back with\n\
lhasa, 7zz and bsdtar.")
# A package installs below /usr; `cmake --install` keeps /usr/local.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
# The package's programs carry no debug information (`cmake --install --strip` the same).
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# The C++ runtime the programs link to; dpkg-shlibdeps finds the versions
# when it is there (dpkg-dev), else the names alone are given.
find_program(ZARBEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZARBEL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
