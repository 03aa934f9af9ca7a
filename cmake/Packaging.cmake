# Installation under any prefix (`cmake --install build --prefix /usr/local`, `--prefix ~/.local`)
# and the Debian package made from the same rules by CPack.
#
#   lib/vst3/Sorvanel Expander.vst3      lib/lv2/<the LV2 bundle>
#   bin/sorvanel-expander                (the Standalone application)
#   bin/sorvanel-render                  share/man/man1/sorvanel-render.1
#   share/applications/sorvanel-expander.desktop
#   share/icons/hicolor/<N>x<N>/apps/sorvanel-expander.png

# Hosts look for plug-ins in lib/vst3 and lib/lv2 under a prefix, not in a multiarch folder, so
# these are fixed paths rather than CMAKE_INSTALL_LIBDIR.
set(SORVANEL_VST3_INSTALL_DIR "lib/vst3" CACHE STRING "Where the VST3 bundle goes, under the prefix")
set(SORVANEL_LV2_INSTALL_DIR "lib/lv2" CACHE STRING "Where the LV2 bundle goes, under the prefix")
set(SORVANEL_PACKAGE_NAME "sorvanel-expander")

# The bundles are folders whose names JUCE derives from the product; take them from the targets.
foreach(format IN ITEMS VST3 LV2)
    if(TARGET SorvanelExpander_${format})
        install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:SorvanelExpander_${format},JUCE_PLUGIN_ARTEFACT_FILE>>"
                DESTINATION "${SORVANEL_${format}_INSTALL_DIR}"
                USE_SOURCE_PERMISSIONS)
    endif()
endforeach()

if(TARGET SorvanelExpander_Standalone)
    # A command name without spaces; the application keeps its own name for windows and settings.
    install(PROGRAMS "$<TARGET_FILE:SorvanelExpander_Standalone>"
            DESTINATION bin
            RENAME ${SORVANEL_PACKAGE_NAME})

    # The desktop entry names the program by its installed path, which is known only at install
    # time (`cmake --install --prefix` may differ from the configured prefix).
    set(desktop_file "${CMAKE_CURRENT_BINARY_DIR}/packaging/${SORVANEL_PACKAGE_NAME}.desktop")
    install(CODE "
        set(SORVANEL_STANDALONE_PATH \"\${CMAKE_INSTALL_PREFIX}/bin/${SORVANEL_PACKAGE_NAME}\")
        configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/packaging/${SORVANEL_PACKAGE_NAME}.desktop.in\"
                       \"${desktop_file}\" @ONLY)")
    install(FILES "${desktop_file}" DESTINATION share/applications)

    # The icon, drawn by the image generator at build time.
    if(TARGET SorvanelImageGen)
        set(icon_files "")
        foreach(size IN ITEMS 48 128 256)
            set(icon "${CMAKE_CURRENT_BINARY_DIR}/packaging/icons/${size}x${size}/apps/${SORVANEL_PACKAGE_NAME}.png")
            add_custom_command(OUTPUT "${icon}"
                COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/packaging/icons/${size}x${size}/apps"
                COMMAND SorvanelImageGen --icon ${size} "${icon}"
                DEPENDS SorvanelImageGen
                COMMENT "Drawing the ${size} x ${size} application icon"
                VERBATIM)
            list(APPEND icon_files "${icon}")
        endforeach()
        add_custom_target(SorvanelIcons ALL DEPENDS ${icon_files})
        install(DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/packaging/icons/" DESTINATION share/icons/hicolor)
    endif()
endif()

if(TARGET sorvanel-render)
    install(TARGETS sorvanel-render RUNTIME DESTINATION bin)

    # The man page is made from the program's own --help at build time.
    set(man_page "${CMAKE_CURRENT_BINARY_DIR}/packaging/sorvanel-render.1")
    add_custom_command(OUTPUT "${man_page}"
        COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=$<TARGET_FILE:sorvanel-render>" "-DOUTPUT=${man_page}"
                "-DVERSION=${PROJECT_VERSION}" -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/ManPage.cmake"
        DEPENDS sorvanel-render "${CMAKE_CURRENT_SOURCE_DIR}/cmake/ManPage.cmake"
        COMMENT "Writing the sorvanel-render man page from its --help"
        VERBATIM)
    add_custom_target(SorvanelManPage ALL DEPENDS "${man_page}")
    install(FILES "${man_page}" DESTINATION share/man/man1)
endif()

install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/README.md" "${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md"
              "${CMAKE_CURRENT_SOURCE_DIR}/packaging/copyright"
        DESTINATION share/doc/${SORVANEL_PACKAGE_NAME})
install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/docs/manual.md" DESTINATION share/doc/${SORVANEL_PACKAGE_NAME})
install(DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/docs/images" DESTINATION share/doc/${SORVANEL_PACKAGE_NAME})

# ---------------------------------------------------------------------------------------------
# The Debian package: `cpack -G DEB` in the build folder writes sorvanel-expander_<version>_<arch>.deb.
find_program(SORVANEL_DPKG dpkg)
if(SORVANEL_DPKG)
    execute_process(COMMAND "${SORVANEL_DPKG}" --print-architecture
                    OUTPUT_VARIABLE SORVANEL_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE)
else()
    set(SORVANEL_DEB_ARCH amd64)
endif()

# Packaging takes the tree as built (build first, then `cpack`): a tests build's "all" holds the
# whole test suite, which the package does not need.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${SORVANEL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "SORVANEL PROJECT")
set(CPACK_PACKAGE_CONTACT "Sorvanel Project <support@sorvanel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "upward expander plug-in (VST3, LV2, Standalone) with a physics-driven gain")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME "${SORVANEL_PACKAGE_NAME}_${PROJECT_VERSION}_${SORVANEL_DEB_ARCH}.deb")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${SORVANEL_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://sorvanel.invalid")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "upward expander plug-in (VST3, LV2, Standalone) with a physics-driven gain
 Sorvanel Expander raises levels above a threshold so transients stand out; its gain is
 driven through a mass-spring-damper model with four physics modes. Attack, hold and
 release can follow the host tempo in note values.
 .
 This package holds the VST3 and LV2 plug-ins, the Standalone application
 (sorvanel-expander) and the command-line renderer (sorvanel-render).")
# The libraries the binaries link come from dpkg-shlibdeps; the ones JUCE opens at run time
# (X11 and its extensions for the editor) and the editor's font are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libx11-6, libxext6, libxrandr2, libxinerama1, libxcursor1, libxrender1, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2")

include(CPack)
