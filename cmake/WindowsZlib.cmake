# ZLIB::ZLIB of the Windows build: zlib's inflating half and its checksums, built from
# Debian's zlib source package (scripts/install-deps.sh unpacks it). The Windows programs
# only inflate raw deflate streams and take CRCs; the prebuilt mingw library, built without
# function sections and for speed throughout, would bring its whole inflate.o, gzip
# headers and the table builder unrolled. Only the inner loops (inffast.c, the CRC) stay
# optimised for speed; the block headers, the table builder and the rest are built for size.
# (find_package(ZLIB) would pick the import library of a zlib1.dll that Windows lacks.)
# The same place as scripts/install-deps.sh: JOV_ZLIB_SOURCE_DIR in the environment or
# the default below.
set(zlib_default "/usr/local/src/jovsetup/zlib-1.2.13")
if(DEFINED ENV{JOV_ZLIB_SOURCE_DIR})
  set(zlib_default "$ENV{JOV_ZLIB_SOURCE_DIR}")
endif()
set(JOV_ZLIB_SOURCE_DIR "${zlib_default}" CACHE PATH "Debian's zlib source, unpacked by scripts/install-deps.sh")
if(NOT EXISTS "${JOV_ZLIB_SOURCE_DIR}/inflate.c")
  message(FATAL_ERROR "zlib's source is not in ${JOV_ZLIB_SOURCE_DIR}: run scripts/install-deps.sh")
endif()
set(zlib_sources inflate.c inffast.c inftrees.c crc32.c adler32.c zutil.c)
list(TRANSFORM zlib_sources PREPEND "${JOV_ZLIB_SOURCE_DIR}/")
add_library(jov_zlib STATIC ${zlib_sources})
# Its public headers alone, so that no other zlib header can shadow one of ours.
set(zlib_include "${CMAKE_BINARY_DIR}/zlib/include")
configure_file("${JOV_ZLIB_SOURCE_DIR}/zlib.h" "${zlib_include}/zlib.h" COPYONLY)
configure_file("${JOV_ZLIB_SOURCE_DIR}/zconf.h" "${zlib_include}/zconf.h" COPYONLY)
target_include_directories(jov_zlib SYSTEM PUBLIC "${zlib_include}")
target_include_directories(jov_zlib PRIVATE "${JOV_ZLIB_SOURCE_DIR}")
# Raw streams only: no gzip wrapper, so no header parsing for it. The CRC tables (5 KB)
# are computed at the first CRC instead of stored in every setup; with C11 atomics zlib
# does that once, whichever threads ask first.
target_compile_definitions(jov_zlib PRIVATE NO_GZIP DYNAMIC_CRC_TABLE)
set_target_properties(jov_zlib PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS ON)
target_compile_options(jov_zlib PRIVATE -Os -w)
# The CRC at -O3 as in the prebuilt library (at -O2 the check takes 10 to 15% longer);
# the inner inflate loop is as fast at -O2 as at -O3, which makes it four times larger.
set_source_files_properties("${JOV_ZLIB_SOURCE_DIR}/inffast.c" PROPERTIES COMPILE_OPTIONS -O2)
set_source_files_properties("${JOV_ZLIB_SOURCE_DIR}/crc32.c" PROPERTIES COMPILE_OPTIONS -O3)
add_library(ZLIB::ZLIB ALIAS jov_zlib)

# Windows tests that write archives themselves deflate: they add the prebuilt library,
# whose deflate half then joins the inflating half above.
find_library(JOV_ZLIB_PREBUILT NAMES libz.a REQUIRED)
add_library(jov_zlib_deflate STATIC IMPORTED)
set_target_properties(jov_zlib_deflate PROPERTIES IMPORTED_LOCATION "${JOV_ZLIB_PREBUILT}")
