# `cpack -G DEB` in the build folder makes a Debian package of what `cmake --install`
# puts under the prefix; its dependencies come from dpkg-shlibdeps, so they follow
# the libraries this build links (Qt when the dialog is built, libvips when found).
set(CPACK_PACKAGE_NAME tavrim)
set(CPACK_PACKAGE_VENDOR "the tavrim and packer developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Atari ST/STE hicolor picture encoder and LZ77 packer")
set(CPACK_PACKAGE_DESCRIPTION
    "tavrim turns pictures into hicolor pictures for the Atari ST and STE, whose display routine
rewrites the palette along every scanline to show 48, 54 or 80 colours a line.
packer packs files with the C2, C3 and C4 LZ77 methods and makes self-extracting
Atari programs.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(PACKAGE_MAINTAINER "tavrim and packer developers <tavrim@localhost>" CACHE STRING
    "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
