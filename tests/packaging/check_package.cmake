# cmake -DBINARY_DIR=... -DCPACK=... -DWORK_DIR=... -DEXPECTED=a;b
#       -P check_package.cmake
file(REMOVE_RECURSE ${WORK_DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# 1. An install into a temporary prefix holds every file.
run(${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${WORK_DIR}/prefix)
set(missing "")
foreach(f ${EXPECTED})
  if(NOT EXISTS ${WORK_DIR}/prefix/${f})
    list(APPEND missing ${f})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "not installed: ${missing}")
endif()

# 2. The Debian package lists them under /usr and depends on the libraries
#    the programs link.
run(${CPACK} -G DEB -B ${WORK_DIR}/deb --config ${BINARY_DIR}/CPackConfig.cmake)
file(GLOB debs ${WORK_DIR}/deb/*.deb)
list(LENGTH debs n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "expected one .deb, found: ${debs}")
endif()
run(dpkg-deb --contents ${debs})
set(listing "${run_output}")
foreach(f ${EXPECTED})
  string(FIND "${listing}" " ./usr/${f}\n" at)
  if(at EQUAL -1)
    list(APPEND missing ${f})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "not in the package: ${missing}\n${listing}")
endif()
run(dpkg-deb --field ${debs} Depends)
if(NOT run_output MATCHES "libncurses")
  message(FATAL_ERROR "the package does not depend on ncurses: ${run_output}")
endif()
set(depends "${run_output}")

# 3. Debian's own checks find no error and no warning. The two tags let
#    through judge the maintainer's address, which the packager sets
#    (VANT_MAINTAINER).
foreach(tool lintian desktop-file-validate dpkg-parsechangelog)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    message(FATAL_ERROR "${tool} is missing: run scripts/install-deps")
  endif()
endforeach()
run(${found_lintian} --fail-on error,warning
    --suppress-tags bogus-mail-host,bogus-mail-host-in-debian-changelog ${debs})
set(lintian_says "${run_output}")
if(EXISTS ${WORK_DIR}/prefix/share/applications/veldt.desktop)
  run(${found_desktop-file-validate} ${WORK_DIR}/prefix/share/applications/veldt.desktop)
endif()

# 4. The changelog's latest entry is this version.
run(${found_dpkg-parsechangelog} -l ${BINARY_DIR}/packaging/changelog -S Version)
string(STRIP "${run_output}" logged)
run(dpkg-deb --field ${debs} Version)
string(STRIP "${run_output}" packaged)
if(NOT logged STREQUAL packaged)
  message(FATAL_ERROR "packaging/changelog's latest entry is ${logged}, the package is ${packaged}")
endif()

message(STATUS "package ${debs}:\n${listing}Depends: ${depends}\nlintian: ${lintian_says}")
file(REMOVE_RECURSE ${WORK_DIR})
