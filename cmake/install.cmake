# Installation: the executables, the sample data sets, the man pages, the
# desktop entry with its icon, and the Debian package made from the same rules
# (`cpack -G DEB` in the build directory).
include(GNUInstallDirs)

set(ZELVORA_SAMPLES_DESTINATION ${CMAKE_INSTALL_DATADIR}/zelvora/samples)

# Executables.
foreach(program zelvora zelvora-headless zelvora-import zelvora-backtest)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# zelvora names the installed samples when it starts without DEFAULT.PTH: it
# looks for them beside its own executable first (a relocated tree, an unpacked
# package), then at the configured prefix.
if(TARGET zelvora)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_DATADIR}")
    set(zelvora_full_samples ${CMAKE_INSTALL_DATADIR}/zelvora/samples/data)
  else()
    set(zelvora_full_samples ${CMAKE_INSTALL_FULL_DATADIR}/zelvora/samples/data)
  endif()
  file(RELATIVE_PATH zelvora_samples_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${zelvora_full_samples})
  target_compile_definitions(zelvora PRIVATE
    ZELVORA_SAMPLES_DIR="${zelvora_full_samples}/"
    ZELVORA_SAMPLES_FROM_BIN="${zelvora_samples_from_bin}/")
endif()

# Sample data: the data sets that samples/samples.cmake builds, and a
# DEFAULT.PTH naming data/, so that `cd <prefix>/share/zelvora/samples && zelvora`
# charts them at once.
if(DEFINED ZELVORA_SAMPLE_FILES)
  install(FILES ${ZELVORA_SAMPLE_FILES} DESTINATION ${ZELVORA_SAMPLES_DESTINATION}/data)
  install(FILES ${CMAKE_SOURCE_DIR}/samples/DEFAULT.PTH DESTINATION ${ZELVORA_SAMPLES_DESTINATION})
endif()

# Man pages, compressed as Debian keeps them when gzip is at hand.
find_program(ZELVORA_GZIP gzip)
set(ZELVORA_MAN_PAGES zelvora.1 zelvora-headless.1 zelvora-import.1 zelvora-backtest.1)
set(zelvora_man_outputs)
foreach(page ${ZELVORA_MAN_PAGES})
  set(source ${CMAKE_SOURCE_DIR}/man/${page})
  if(ZELVORA_GZIP)
    set(output ${CMAKE_BINARY_DIR}/man/${page}.gz)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${CMAKE_BINARY_DIR}/man/${page}
      COMMAND ${ZELVORA_GZIP} -9nf ${CMAKE_BINARY_DIR}/man/${page}
      DEPENDS ${source}
      COMMENT "Compressing the man page ${page}"
      VERBATIM)
  else()
    set(output ${source})
  endif()
  list(APPEND zelvora_man_outputs ${output})
endforeach()
add_custom_target(zelvora_man ALL DEPENDS ${zelvora_man_outputs})
install(FILES ${zelvora_man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Desktop entry and icon. The icon is a chart of the MSFT sample drawn by
# zelvora-headless, cut to its price area, squared to 256x256 (and 48x48)
# and framed.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/zelvora.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
find_program(ZELVORA_CONVERT NAMES convert-im6.q16 convert
             DOC "ImageMagick's convert, for the icon")
if(TARGET zelvora_samples AND ZELVORA_CONVERT)
  set(icon_dir ${CMAKE_BINARY_DIR}/icon)
  file(WRITE ${icon_dir}/run/DEFAULT.PTH "${ZELVORA_SAMPLE_DATA}/\n")
  add_custom_command(
    OUTPUT ${icon_dir}/zelvora.png ${icon_dir}/zelvora-48.png
    COMMAND zelvora-headless --script ${CMAKE_SOURCE_DIR}/packaging/icon.keys --out ${icon_dir}
    COMMAND ${ZELVORA_CONVERT} ${icon_dir}/final.png -crop 620x256+10+142 +repage
            -morphology Dilate Rectangle:7x3 -filter point -resize 244x244!
            -bordercolor black -border 4 -bordercolor "#AAAAAA" -border 2
            -strip PNG24:${icon_dir}/zelvora.png
    COMMAND ${ZELVORA_CONVERT} ${icon_dir}/final.png -crop 620x256+10+142 +repage
            -morphology Dilate Rectangle:13x9 -resize 44x44!
            -bordercolor black -border 1 -bordercolor "#AAAAAA" -border 1
            -strip PNG24:${icon_dir}/zelvora-48.png
    WORKING_DIRECTORY ${icon_dir}/run
    DEPENDS zelvora-headless zelvora_samples ${ZELVORA_SAMPLE_FILES}
            ${CMAKE_SOURCE_DIR}/packaging/icon.keys
    COMMENT "Drawing the icon from a chart of the sample data"
    VERBATIM)
  add_custom_target(zelvora_icon ALL DEPENDS ${icon_dir}/zelvora.png ${icon_dir}/zelvora-48.png)
  install(FILES ${icon_dir}/zelvora.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
  # Menus look for 48x48 first; thin bars vanish when the large one is
  # shrunk, so this one is drawn with thicker strokes.
  install(FILES ${icon_dir}/zelvora-48.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps RENAME zelvora.png)
else()
  message(WARNING "No icon: it needs ImageMagick's convert and the sample data sets")
endif()

# Debian package.
set(ZELVORA_MAINTAINER "Zelvora maintainers <maintainers@zelvora.example>" CACHE STRING
    "Maintainer field of the Debian package")

# The package's documents in share/doc/zelvora: the DEP-5 copyright file
# (Zelvora's licence, and the sources and licences of the sample data and of
# the font) and the changelog, compressed as Debian keeps it.
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${CMAKE_BINARY_DIR}/doc/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(ZELVORA_GZIP)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/doc/changelog
    COMMAND ${ZELVORA_GZIP} -9nf ${CMAKE_BINARY_DIR}/doc/changelog
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
  add_custom_target(zelvora_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
# zelvora-headless is a static position-independent executable, which lintian
# takes for a shared library without its prerequisites.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/zelvora.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME zelvora)
set(CPACK_PACKAGE_NAME zelvora)
set(CPACK_PACKAGE_VENDOR "Zelvora")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ZELVORA_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven charts of daily stock and futures prices")
# The summary above is the first line; CPack indents these lines and turns
# the empty one into the paragraph mark.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Zelvora charts the daily price history of a stock or a futures contract
as high-low-close bars in a 640x480 window, driven entirely from the
keyboard. From the chart it adds a rate of change, up and down
volatility, a moving-average oscillator and a break-out trading system
that marks its trades on the chart and sums up their profit.

zelvora-headless runs the same program with keys from a script and
writes the screen to PNG and text files; zelvora-import builds data sets
from CSV price histories; zelvora-backtest runs the trading system over
a grid of parameters on every core, with heat maps, walk-forward and
trade lists. Three sample data sets are included.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZELVORA_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
find_program(ZELVORA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZELVORA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
  # zelvora-backtest: PNG heat maps, SIMD dispatch.
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libpng16-16, libhwy1")
  if(TARGET zelvora)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libsdl2-2.0-0")
  endif()
endif()
set(CPACK_GENERATOR DEB)
include(CPack)

# The sbatch script that runs a sweep's shards as a Slurm array job (the one
# the slurm test submits), among the documents' examples.
install(PROGRAMS ${CMAKE_SOURCE_DIR}/docs/cluster/zelvora-sweep.sbatch
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
