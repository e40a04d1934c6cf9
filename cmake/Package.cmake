# What `cmake --install` of the host build puts in place, and the Debian package CPack
# makes of it: jov on the PATH, the prebuilt setup program and uninstaller (made by the
# Windows build, which puts them beside jov) in a share folder that jov finds from its
# own place, and the CMake package config for find_package(JovSetup).
set(JOV_INSTALL_BIN bin)
set(JOV_INSTALL_PROGRAMS share/jovsetup)  # jov looks in ../share/jovsetup from bin
set(JOV_INSTALL_CONFIG lib/cmake/JovSetup)
set(JOV_CONFIG_TO_PREFIX ../../..)        # from JOV_INSTALL_CONFIG back to the prefix

file(STRINGS "${CMAKE_SOURCE_DIR}/common/jov_version.h" version_line REGEX "define JOV_PROJECT_VERSION ")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" JOV_VERSION "${version_line}")

install(TARGETS jov RUNTIME DESTINATION ${JOV_INSTALL_BIN})
# Made by the Windows build: build it before installing.
install(FILES "$<TARGET_FILE_DIR:jov>/generic_setup.exe" "$<TARGET_FILE_DIR:jov>/JOV_UI.EXE"
        DESTINATION ${JOV_INSTALL_PROGRAMS})

include(CMakePackageConfigHelpers)
configure_file("${CMAKE_SOURCE_DIR}/cmake/JovSetupConfig.cmake.in" "${CMAKE_BINARY_DIR}/JovSetupConfig.cmake" @ONLY)
write_basic_package_version_file("${CMAKE_BINARY_DIR}/JovSetupConfigVersion.cmake" VERSION ${JOV_VERSION}
                                 COMPATIBILITY SameMajorVersion)
install(FILES "${CMAKE_BINARY_DIR}/JovSetupConfig.cmake" "${CMAKE_BINARY_DIR}/JovSetupConfigVersion.cmake"
        DESTINATION ${JOV_INSTALL_CONFIG})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME jovsetup)
set(CPACK_PACKAGE_VERSION ${JOV_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "makes classic self-contained Windows setup programs")
set(CPACK_PACKAGE_DESCRIPTION "jov packs a product's files into a payload archive and puts it into the prebuilt\
 JovSetup program, which installs the product on Windows with its shortcuts, registry\
 entries and uninstaller. Neither a compiler nor Wine is needed to make a setup.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "JovSetup developers <jovsetup@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The libraries jov links (C and C++ runtimes, zlib), as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS osslsigncode)  # for make-setup --sign and verify
include(CPack)
