# Installation into /usr and the Debian package (cpack -G DEB from a Release build of the
# programs). Included by the top CMakeLists.txt.

if(NOT (TARGET vigsystem4 AND TARGET hbox-sim AND TARGET vigsystem4-plot))
  return()
endif()

set(VIG_PACKAGE_MAINTAINER "VIGSystem4 developers <vigsystem4@example.org>"
  CACHE STRING "Maintainer field of the Debian package")

# Manual pages and the changelog go in gzipped, without a time stamp in the gzip header so that
# equal sources give equal packages.
set(vig_pkg_dir ${CMAKE_CURRENT_BINARY_DIR}/packaging)
set(vig_pkg_gz)
foreach(page vigsystem4.1 hbox-sim.1 vigsystem4-plot.1 vigsystem4-mirror.1)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/${page} ${vig_pkg_dir}/${page} @ONLY)
endforeach()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog.in ${vig_pkg_dir}/changelog @ONLY)
foreach(file vigsystem4.1 hbox-sim.1 vigsystem4-plot.1 vigsystem4-mirror.1 changelog)
  add_custom_command(OUTPUT ${vig_pkg_dir}/${file}.gz
    COMMAND gzip -9 -n -f -k ${vig_pkg_dir}/${file}
    DEPENDS ${vig_pkg_dir}/${file}
    VERBATIM)
  list(APPEND vig_pkg_gz ${vig_pkg_dir}/${file}.gz)
endforeach()
add_custom_target(vig_package_files ALL DEPENDS ${vig_pkg_gz})

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS vigsystem4 hbox-sim vigsystem4-plot RUNTIME DESTINATION bin)
install(PROGRAMS ${CMAKE_BINARY_DIR}/vigsystem4-mirror DESTINATION bin)
install(FILES packaging/vigsystem4.desktop DESTINATION share/applications)
install(FILES packaging/vigsystem4.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${vig_pkg_dir}/vigsystem4.1.gz ${vig_pkg_dir}/hbox-sim.1.gz
  ${vig_pkg_dir}/vigsystem4-plot.1.gz ${vig_pkg_dir}/vigsystem4-mirror.1.gz
  DESTINATION share/man/man1)
# The references of the data files and the settings file, as the manual pages point to them.
install(FILES packaging/copyright ${vig_pkg_dir}/changelog.gz docs/data-files.md
  docs/settings-file.md DESTINATION share/doc/vigsystem4)
# For the lab's Prometheus that watches many rigs: the alert rules, an example scrape
# configuration with its list of rigs, an example Alertmanager configuration, and the overview
# console (Prometheus is pointed at the consoles folder with --web.console.templates).
install(FILES packaging/vigsystem4-alerts.yml packaging/vigsystem4-prometheus.yml
  packaging/vigsystem4-rigs.yml packaging/vigsystem4-alertmanager.yml
  DESTINATION share/vigsystem4)
install(FILES packaging/consoles/vigsystem4.html DESTINATION share/vigsystem4/consoles)
install(FILES packaging/70-vigsystem4.rules DESTINATION lib/udev/rules.d)
install(FILES packaging/vigsystem4.service packaging/vigsystem4@.service
  packaging/vigsystem4-mirror@.service
  packaging/vigsystem4-mirror@.timer packaging/vigsystem4-mirror-at-stop@.service
  DESTINATION lib/systemd/user)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vigsystem4)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT ${VIG_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VIG_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # vigsystem4_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Qt libraries (and the C++ runtime) as the binaries need them, from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# vigsystem4-mirror is a bash script over rsync (and ssh for a lab server); its flock comes
# from util-linux, which every Debian system has.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "rsync")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "openssh-client")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "data collection for laboratory activity monitors")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "VIGSystem4 polls up to 32 activity monitors (16 tubes of 17 infrared\n"
  "beams each) through the HBOX interface unit on a USB serial port and, at\n"
  "every reading interval, appends counts, moves, positions and dwell to one\n"
  "plain-text data file per monitor. It runs with a window, or without one as\n"
  "a systemd user service that starts again after a reboot.\n"
  "\n"
  "The package also holds vigsystem4-plot, which draws actograms, daily\n"
  "profiles and sleep summaries from the data files; hbox-sim, a simulator of\n"
  "the interface unit and its monitors on a pseudo-terminal; and a udev rule\n"
  "that lets the logged-in user open the unit's USB-to-serial converter;\n"
  "vigsystem4-mirror, which copies a rig's folder to a lab server with rsync\n"
  "under a systemd timer, never rewriting what the copy already holds.")
include(CPack)
