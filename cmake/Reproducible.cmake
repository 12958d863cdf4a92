# The same source gives the same binaries, whatever folder it and the build are in: the folders
# are mapped out of the objects (debug information, __FILE__), and moc's outputs include their
# headers by the include path, not by a path relative to the build folder. The package takes
# its file times from the commit (cmake/package_times.cmake, run by CPack before it packs).
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag("-ffile-prefix-map=a=b" TARNELL_HAS_FILE_PREFIX_MAP)
if(TARNELL_HAS_FILE_PREFIX_MAP)
  # The last matching map wins: the build folder's may lie inside the source folder.
  add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=." "-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
endif()
set(CMAKE_AUTOMOC_PATH_PREFIX ON)
