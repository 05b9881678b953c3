# Runs the install steps of a finished build as "cmake --install" does, but
# writes nothing into the build folder (cmake --install writes its
# install_manifest.txt there, which fails on a build the user cannot write).
#
#   cmake -DQM_BUILD_DIR=DIR -DCMAKE_INSTALL_PREFIX=PREFIX -P installsteps.cmake
#
# DESTDIR is honoured as by cmake --install.
cmake_minimum_required(VERSION 3.21)
if(NOT QM_BUILD_DIR OR NOT CMAKE_INSTALL_PREFIX)
  message(FATAL_ERROR "installsteps.cmake needs QM_BUILD_DIR and CMAKE_INSTALL_PREFIX")
endif()
set(top "${QM_BUILD_DIR}/cmake_install.cmake")
if(NOT EXISTS "${top}")
  message(FATAL_ERROR "${QM_BUILD_DIR} is not a configured build folder (no cmake_install.cmake)")
endif()
file(READ "${top}" steps)
# The generated script ends with the lines that write the list of installed
# files into the build folder: run everything before them.
string(FIND "${steps}" "\nif(CMAKE_INSTALL_COMPONENT)\n" tail REVERSE)
if(tail LESS 0)
  message(FATAL_ERROR "${top} does not end as expected (a newer CMake?)")
endif()
string(SUBSTRING "${steps}" ${tail} -1 rest)
if(NOT rest MATCHES "install_manifest")
  message(FATAL_ERROR "${top} does not end as expected (a newer CMake?)")
endif()
string(SUBSTRING "${steps}" 0 ${tail} steps)
cmake_language(EVAL CODE "${steps}")
