# The Debian packages sorakey and sorakey-server (make package), and the files they carry
# beside the programs. Included by CMakeLists.txt on Linux.

# --- documentation of both packages ---
# Each package carries the copyright, the changelog and its manual page, gzipped as
# Debian wants them (gzip -n: no name or time inside, so a rebuild gives the same bytes).
set(SORAKEY_DOC_DIR ${CMAKE_CURRENT_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${SORAKEY_DOC_DIR})

function(sorakey_gzip input output)
    add_custom_command(
        OUTPUT ${output}
        COMMAND gzip -9 -n -c ${input} > ${output}
        DEPENDS ${input}
        COMMENT "Compressing ${output}"
        VERBATIM
    )
endfunction()

configure_file(man/sorakey.6.in ${SORAKEY_DOC_DIR}/sorakey.6 @ONLY)
configure_file(man/sorakey-server.8.in ${SORAKEY_DOC_DIR}/sorakey-server.8 @ONLY)
sorakey_gzip(${SORAKEY_DOC_DIR}/sorakey.6 ${SORAKEY_DOC_DIR}/sorakey.6.gz)
sorakey_gzip(${SORAKEY_DOC_DIR}/sorakey-server.8 ${SORAKEY_DOC_DIR}/sorakey-server.8.gz)
sorakey_gzip(${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog ${SORAKEY_DOC_DIR}/changelog.Debian.gz)
add_custom_target(sorakey_package_docs ALL DEPENDS
    ${SORAKEY_DOC_DIR}/sorakey.6.gz ${SORAKEY_DOC_DIR}/sorakey-server.8.gz ${SORAKEY_DOC_DIR}/changelog.Debian.gz)

# The package version: the project's version and the Debian revision, which must be the
# newest entry of debian/changelog.
set(SORAKEY_DEBIAN_REVISION 1)
set(SORAKEY_DEBIAN_VERSION ${PROJECT_VERSION}-${SORAKEY_DEBIAN_REVISION})
file(STRINGS debian/changelog sorakey_changelog_top LIMIT_COUNT 1)
if(NOT sorakey_changelog_top MATCHES "^sorakey \\(${SORAKEY_DEBIAN_VERSION}\\) ")
    message(FATAL_ERROR "packaging/debian/changelog must begin with an entry for ${SORAKEY_DEBIAN_VERSION}, "
                        "the package's version; it begins: ${sorakey_changelog_top}")
endif()

install(FILES ${SORAKEY_DOC_DIR}/sorakey.6.gz DESTINATION share/man/man6 COMPONENT game)
install(FILES debian/copyright ${SORAKEY_DOC_DIR}/changelog.Debian.gz DESTINATION share/doc/sorakey COMPONENT game)
install(FILES debian/sorakey.lintian-overrides DESTINATION share/lintian/overrides RENAME sorakey COMPONENT game)

# A stripped program (make package, cmake --install --strip) also loses the compilers'
# version notes, as Debian's own packages do. This runs after each program's own install
# rule: server/ is added before this folder.
function(sorakey_strip_notes path component)
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${path}\" COMMAND_ERROR_IS_FATAL ANY)
        endif()
    " COMPONENT ${component})
endfunction()
sorakey_strip_notes(${SORAKEY_INSTALL_DIR}/sorakey game)
# Relocations resolved at start and then read-only, as Debian builds its programs.
target_link_options(sorakey PRIVATE LINKER:-z,relro LINKER:-z,now)

# --- the ranking server ---
# The program (installed by server/), its systemd service under its own system user
# (made by the postinst), the service's options as a conffile, the manual page.
# The unit goes into /lib/systemd/system, where Debian 12 keeps the packages' units.
if(SORAKEY_BUILD_SERVER)
    install(FILES server/sorakey-server.service DESTINATION /lib/systemd/system COMPONENT server)
    install(FILES server/sorakey-server.default DESTINATION /etc/default RENAME sorakey-server COMPONENT server)
    install(FILES ${SORAKEY_DOC_DIR}/sorakey-server.8.gz DESTINATION share/man/man8 COMPONENT server)
    install(FILES debian/copyright ${SORAKEY_DOC_DIR}/changelog.Debian.gz
            DESTINATION share/doc/sorakey-server COMPONENT server)
    install(FILES debian/sorakey-server.lintian-overrides DESTINATION share/lintian/overrides
            RENAME sorakey-server COMPONENT server)
    sorakey_strip_notes(sbin/sorakey-server server)
    target_link_options(sorakey-server PRIVATE LINKER:-z,relro LINKER:-z,now)
endif()

# --- make package: build/sorakey_<version>_<arch>.deb and build/sorakey-server_..._<arch>.deb ---
# The libraries' packages are found by dpkg-shlibdeps; what the programs need otherwise
# is named here.
set(SORAKEY_PACKAGE_MAINTAINER "Sorakey maintainers <maintainers@users.noreply.c-seed-dfc1665b.example>"
    CACHE STRING "The Maintainer field of the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorakey)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${SORAKEY_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game)
if(SORAKEY_BUILD_SERVER)
    list(APPEND CPACK_COMPONENTS_ALL server)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${SORAKEY_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SORAKEY_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SOURCE sorakey)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME sorakey)
set(CPACK_DEBIAN_GAME_DESCRIPTION "typing-practice game for Japanese romaji input
Sorakey shows Japanese sentences with their romaji guide and you type them. It
accepts the usual alternative spellings (shi/si, chi/ti, tsu/tu and more) and
rewrites the guide to the spelling you began. At the end of a course it shows
your speed, accuracy, points and rank, keeps your personal best and can report
the result to a ranking server (see the package sorakey-server).")
# Loaded at run time, so dpkg-shlibdeps cannot see them: the General MIDI SoundFont of
# the music, the Japanese font, Qt's Japanese translations and the SVG drawing of the
# result screen.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "timgm6mb-soundfont, fonts-ipafont-gothic, qt6-translations-l10n, libqt6svg6")
set(CPACK_DEBIAN_GAME_PACKAGE_SUGGESTS "sorakey-server")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME sorakey-server)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "ranking server of the Sorakey typing game
The server takes the results that the game sorakey reports, checks their check
code, keeps them in SQLite or PostgreSQL and serves the ranking pages, a page
per player and a form for registering a result by hand, for a school's or a
club's own ranking. It runs as the systemd service sorakey-server under a
system user of its own, with its database in /var/lib/sorakey-server.")
# The postinst makes the system user with adduser.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_SOURCE_DIR}/server/conffiles
    ${CMAKE_CURRENT_SOURCE_DIR}/server/postinst
    ${CMAKE_CURRENT_SOURCE_DIR}/server/prerm
    ${CMAKE_CURRENT_SOURCE_DIR}/server/postrm)
include(CPack)
