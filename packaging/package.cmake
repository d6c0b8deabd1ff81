# Installation and the Debian package (cpack -G DEB, see scripts/package).
# Included from the top-level CMakeLists.txt.
include(GNUInstallDirs)

set(SALDARIUM_RELEASE_DATE "2026-12-21" CACHE STRING "Release date (YYYY-MM-DD) of this version, for the package metadata")
set(SALDARIUM_PACKAGE_MAINTAINER "Saldarium-Team <team@saldarium.example.org>" CACHE STRING
    "Maintainer of the Debian package: name <address>")
set(SALDARIUM_SCREENSHOT_URL "https://saldarium.example.org/screenshots/auswertung.png" CACHE STRING
    "Address of the screenshot named in the AppStream metadata")

if(NOT WIN32)
    install(TARGETS saldarium RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(WIN32)
    # The libraries from vcpkg (SQLite, libzip, ICU, libxlsxwriter) beside the executable;
    # Qt's own come from windeployqt below, the system's stay where they are.
    set(saldarium_dll_dirs)
    if(DEFINED VCPKG_INSTALLED_DIR AND DEFINED VCPKG_TARGET_TRIPLET)
        list(APPEND saldarium_dll_dirs "${VCPKG_INSTALLED_DIR}/${VCPKG_TARGET_TRIPLET}/bin")
    endif()
    install(TARGETS saldarium
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        RUNTIME_DEPENDENCIES
            PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-" "^Qt6"
            POST_EXCLUDE_REGEXES ".*[Ss]ystem32/.*\\.dll$"
            DIRECTORIES ${saldarium_dll_dirs})
    # Qt's own libraries, plugins and German translations, and the compiler's
    # runtime, beside the executable.
    find_program(SALDARIUM_WINDEPLOYQT windeployqt
        HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" "${VCPKG_INSTALLED_DIR}/${VCPKG_TARGET_TRIPLET}/tools/Qt6/bin")
    if(SALDARIUM_WINDEPLOYQT)
        install(CODE "execute_process(COMMAND \"${SALDARIUM_WINDEPLOYQT}\" --release
                          --dir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
                          \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/saldarium.exe\"
                          COMMAND_ERROR_IS_FATAL ANY)")
    else()
        message(WARNING "windeployqt not found: the installed program lacks Qt's libraries")
    endif()
    return()
endif()

if(APPLE)
    return()
endif()

# Desktop integration: menu entry, icons drawn from the built-in logo, AppStream data.
set(SALDARIUM_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(SALDARIUM_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${SALDARIUM_PACKAGING_OUT})

add_executable(saldarium_icons ${CMAKE_SOURCE_DIR}/tools/render_icons.cpp)
target_compile_options(saldarium_icons PRIVATE ${SALDARIUM_WARNINGS})
target_link_libraries(saldarium_icons PRIVATE saldarium_ui)

set(SALDARIUM_ICON_FILES)
foreach(size 48 128 256 512)
    list(APPEND SALDARIUM_ICON_FILES ${SALDARIUM_PACKAGING_OUT}/icons/hicolor/${size}x${size}/apps/saldarium.png)
endforeach()
add_custom_command(OUTPUT ${SALDARIUM_ICON_FILES}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:saldarium_icons> ${SALDARIUM_PACKAGING_OUT}/icons
    DEPENDS saldarium_icons
    COMMENT "Rendering the desktop icons from the built-in logo")

# Fixed dates keep the package reproducible.
execute_process(COMMAND date -u -R -d "${SALDARIUM_RELEASE_DATE} 12:00:00"
    OUTPUT_VARIABLE SALDARIUM_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${SALDARIUM_PACKAGING_DIR}/saldarium.metainfo.xml.in ${SALDARIUM_PACKAGING_OUT}/saldarium.metainfo.xml @ONLY)
configure_file(${SALDARIUM_PACKAGING_DIR}/changelog.in ${SALDARIUM_PACKAGING_OUT}/changelog @ONLY)
configure_file(${SALDARIUM_PACKAGING_DIR}/saldarium.1 ${SALDARIUM_PACKAGING_OUT}/saldarium.1 @ONLY)

# Debian wants the changelog and the manual page compressed, without a time stamp.
find_program(SALDARIUM_GZIP gzip REQUIRED)
foreach(doc changelog saldarium.1)
    add_custom_command(OUTPUT ${SALDARIUM_PACKAGING_OUT}/${doc}.gz
        COMMAND ${SALDARIUM_GZIP} -9 -n -c ${SALDARIUM_PACKAGING_OUT}/${doc} > ${SALDARIUM_PACKAGING_OUT}/${doc}.gz
        DEPENDS ${SALDARIUM_PACKAGING_OUT}/${doc})
endforeach()
add_custom_target(saldarium_desktop_files ALL
    DEPENDS ${SALDARIUM_ICON_FILES} ${SALDARIUM_PACKAGING_OUT}/changelog.gz ${SALDARIUM_PACKAGING_OUT}/saldarium.1.gz)

install(FILES ${SALDARIUM_PACKAGING_DIR}/saldarium.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The type of MT940 statements, which the desktop does not know by itself.
install(FILES ${SALDARIUM_PACKAGING_DIR}/saldarium-mt940.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
    RENAME saldarium.xml)
install(FILES ${SALDARIUM_PACKAGING_OUT}/saldarium.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${SALDARIUM_PACKAGING_OUT}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${SALDARIUM_PACKAGING_OUT}/saldarium.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${SALDARIUM_PACKAGING_DIR}/copyright ${SALDARIUM_PACKAGING_OUT}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/saldarium)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME saldarium)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Saldarium")
set(CPACK_PACKAGE_CONTACT "${SALDARIUM_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Kontoauszüge auswerten, Budgets planen und Berichte exportieren")
# The synopsis comes from the summary; CPack indents these lines itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Saldarium liest die CSV-Kontoauszüge deutscher Banken und Excel-Listen mit
Barbuchungen in eine lokale SQLite-Datenbank ein, ordnet jede Buchung nach
eigenen Regeln einer Kategorie zu, plant Budgets, wertet Zeiträume aus und
exportiert Berichte als Excel- und PDF-Datei. Für Privatpersonen und Vereine;
alles bleibt auf dem eigenen Rechner.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SALDARIUM_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not seen by dpkg-shlibdeps: the fonts of charts and PDF reports (DejaVu Sans,
# Liberation Sans) and Qt's German dialog texts. The desktop's input methods
# and themes are welcome, not needed.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-liberation2, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
