# The distribution's hardening for every build of the project, not only the package's: what
# dpkg-buildflags gives with hardening=+all (stack protector, FORTIFY_SOURCE, format checks,
# position-independent executables, read-only relocations with immediate binding), plus
# stack-clash protection and control-flow protection (CET) where the compiler has them.
# TARNELL_HARDENING=OFF leaves the flags to the caller.
option(TARNELL_HARDENING "Build with the distribution's hardening flags" ON)
if(TARNELL_HARDENING)
  include(CheckCXXCompilerFlag)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES C CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)

  set(tarnell_hardening -fstack-protector-strong -fstack-clash-protection -Wformat -Werror=format-security)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86)$")
    list(APPEND tarnell_hardening -fcf-protection)
  endif()
  foreach(flag ${tarnell_hardening})
    string(MAKE_C_IDENTIFIER "TARNELL_HAS${flag}" var)
    check_cxx_compiler_flag(${flag} ${var})
    if(${var})
      add_compile_options(${flag})
    endif()
  endforeach()

  # FORTIFY_SOURCE needs the optimiser, and the sanitizers bring their own checks of the same
  # calls; a level the caller chose in CMAKE_CXX_FLAGS stays.
  if(NOT TARNELL_SANITIZE AND NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
    add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  endif()

  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
