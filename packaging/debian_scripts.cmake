# SPDX-License-Identifier: MIT
# Run by cpack after it made the packages, to give them what cpack cannot:
# - A Multi-Arch field, from CPACK_VELDRAN_MULTI_ARCH ("package|same" and the like), for each
#   package and for its -dbgsym package (which is "same" where its package is).
# - libveldran1 without the ldconfig scripts. cpack gives every package that has a shared library
#   in /usr/lib a postinst and a postrm that call ldconfig, and no way to leave them out; and a
#   package with a postrm stays in dpkg's state after dpkg -r, as "config-files", until it is
#   purged. libveldran1 has dpkg's ldconfig trigger, which does what the scripts do.
# - The -dbgsym packages as Debian makes them: their md5sums of paths in the package (cpack
#   writes its own folders' paths), and their documentation folder a link to their package's.
# Each package is made again from its unpacked tree.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(DPKG_DEB dpkg-deb REQUIRED)
set(packages ${CPACK_PACKAGE_FILES})
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(folder ${package} DIRECTORY)
  file(GLOB debug_packages ${folder}/*-dbgsym_*.ddeb)
  list(APPEND packages ${debug_packages})
endforeach()
list(REMOVE_DUPLICATES packages)
foreach(package IN LISTS packages)
  get_filename_component(name ${package} NAME)
  string(REGEX REPLACE "_.*" "" package_name ${name})
  string(REGEX REPLACE "-dbgsym$" "" owner ${package_name})
  set(multi_arch)
  foreach(pair IN LISTS CPACK_VELDRAN_MULTI_ARCH)
    if(pair MATCHES "^${owner}\\|(.+)$")
      set(multi_arch ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT package_name STREQUAL owner AND NOT multi_arch STREQUAL "same")
    set(multi_arch)
  endif()
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/remade)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${DPKG_DEB} --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  if(package_name STREQUAL CPACK_VELDRAN_LIBRARY_PACKAGE)
    file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
  endif()
  if(multi_arch)
    file(READ ${tree}/DEBIAN/control control)
    string(REGEX REPLACE "(^|\n)(Architecture: [^\n]*\n)" "\\1\\2Multi-Arch: ${multi_arch}\n"
      control "${control}")
    file(WRITE ${tree}/DEBIAN/control "${control}")
  endif()
  if(NOT package_name STREQUAL owner)
    file(GLOB_RECURSE files RELATIVE ${tree} ${tree}/usr/*)
    list(SORT files)
    set(sums)
    foreach(file IN LISTS files)
      file(MD5 ${tree}/${file} sum)
      string(APPEND sums "${sum}  ${file}\n")
    endforeach()
    file(WRITE ${tree}/DEBIAN/md5sums "${sums}")
    file(MAKE_DIRECTORY ${tree}/usr/share/doc)
    file(CREATE_LINK ${owner} ${tree}/usr/share/doc/${package_name} SYMBOLIC)
  endif()
  execute_process(COMMAND ${DPKG_DEB} --root-owner-group -Zgzip --build ${tree} ${package}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
