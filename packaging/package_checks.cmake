# SPDX-License-Identifier: MIT
# Read by cpack before it makes a package. A Debian package installs into /usr, and the library's
# veldran.pc and CMake package name the prefix of the build they come from: a build for another
# prefix makes no Debian package.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_VELDRAN_BUILD_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "the Debian packages need a build configured with "
    "-DCMAKE_INSTALL_PREFIX=/usr; this one is for ${CPACK_VELDRAN_BUILD_PREFIX}")
endif()
