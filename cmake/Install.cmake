# Installation: the two programs; the desktop's files (entries, MIME package, icons, AppStream
# metainfo); the manual pages and the shell completion; the user manual that F1 opens. The data
# lies in dist/; `cpack` (scripts/package) turns the same rules into a Debian package.
include(GNUInstallDirs)

# "zintrax VERSION" of --version.
target_compile_definitions(zintrax PRIVATE ZINTRAX_VERSION="${PROJECT_VERSION}")
target_compile_definitions(zintrax-cli PRIVATE ZINTRAX_VERSION="${PROJECT_VERSION}")

install(TARGETS zintrax zintrax-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The desktop entries and the MIME package come from the table that "/INSTALL" writes them from.
add_executable(zintrax_desktopfiles dist/tools/WriteDesktopFiles.cpp)
zintrax_defaults(zintrax_desktopfiles)
target_link_libraries(zintrax_desktopfiles PRIVATE zintrax_shell)
set(ZINTRAX_DESKTOP_DIR ${PROJECT_BINARY_DIR}/dist/share)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/dist/desktop-files.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZINTRAX_DESKTOP_DIR}
    COMMAND zintrax_desktopfiles ${ZINTRAX_DESKTOP_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${PROJECT_BINARY_DIR}/dist/desktop-files.stamp
    DEPENDS zintrax_desktopfiles
    COMMENT "Writing the desktop entries and the MIME package")
add_custom_target(zintrax_desktop_files ALL DEPENDS ${PROJECT_BINARY_DIR}/dist/desktop-files.stamp)
install(DIRECTORY ${ZINTRAX_DESKTOP_DIR}/applications ${ZINTRAX_DESKTOP_DIR}/mime
    DESTINATION ${CMAKE_INSTALL_DATADIR})

set(ZINTRAX_DIST ${PROJECT_SOURCE_DIR}/dist)
install(DIRECTORY ${ZINTRAX_DIST}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${ZINTRAX_DIST}/metainfo/zintrax.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(page zintrax.1 zintrax-cli.1)
    configure_file(${ZINTRAX_DIST}/man/${page}.in ${PROJECT_BINARY_DIR}/dist/man/${page} @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/dist/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${ZINTRAX_DIST}/completion/zintrax-cli.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zintrax-cli)

# The manual lies beside the program: share/zintrax/manual, found from the executable's folder
# (shell/Manual.cpp). In the build tree the same relative place links to the sources, so F1 works
# from a build (app/zintrax -> share/zintrax/manual).
install(DIRECTORY ${ZINTRAX_DIST}/manual/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zintrax/manual)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/share/zintrax)
file(CREATE_LINK ${ZINTRAX_DIST}/manual ${PROJECT_BINARY_DIR}/share/zintrax/manual SYMBOLIC)
# The icon file that the assistant's icon chooser offers first (res/ui writes it there in the build).
if(ZINTRAX_GUI)
    install(FILES ${ZINTRAX_ICON_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/zintrax)
endif()

# The Debian package: dependencies computed from the executables, not listed by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zintrax)
set(CPACK_PACKAGE_VENDOR "Oskar Veldane")
set(CPACK_PACKAGE_CONTACT "Oskar Veldane <zintrax@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Virtual CD-ROM image builder, explorer and converter")
set(CPACK_PACKAGE_DESCRIPTION "Builds ISO9660 CD images from a project of files and directories, in plain ISO or in
the container formats of virtual CD-ROM emulators (FCD, VCD, CDI, VDI, VaporCD);
opens, edits and extracts existing images; converts between the formats; and keeps
assistant documents that insert an image into an emulator's drive. With a batch
tool, zintrax-cli, for the same jobs from a terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its platform plugins at run time, where no dependency tool sees them; the computed
# dependencies are added to this one.
if(ZINTRAX_GUI)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
# The desktop's open action (the manual), the CJK font, Qt's own texts in Chinese, an icon theme
# for the file types.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "xdg-utils, fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n, adwaita-icon-theme")
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
include(CPack)

# The installation and the package, checked from this build's files.
if(ZINTRAX_TESTS)
    enable_testing()
    add_test(NAME install_check COMMAND bash ${ZINTRAX_DIST}/tests/check-install.sh ${PROJECT_BINARY_DIR} ${PROJECT_VERSION})
    # The package strips and compresses the executables: once, in the plain build.
    if(NOT ZINTRAX_SANITIZE)
        add_test(NAME package_check COMMAND bash ${ZINTRAX_DIST}/tests/check-package.sh ${PROJECT_BINARY_DIR} ${PROJECT_VERSION})
    endif()
endif()
