# JUCE from Debian, and the system libraries Debian's JUCE build leaves out of its modules.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)

pkg_check_modules(SORVANEL_CODECS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib)

# SLEEF: vectorised maths for the gain engine, with run-time selection of the instruction set.
pkg_check_modules(SORVANEL_SLEEF REQUIRED IMPORTED_TARGET sleef)

add_library(sorvanel_system_libs INTERFACE)
target_link_libraries(sorvanel_system_libs INTERFACE PkgConfig::SORVANEL_CODECS PkgConfig::SORVANEL_SLEEF)

set(SORVANEL_LV2_URI "https://sorvanel.invalid/plugins/sorvanel-expander" CACHE STRING "LV2 URI")

find_program(SORVANEL_CCACHE ccache)
if(SORVANEL_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${SORVANEL_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${SORVANEL_CCACHE}")
endif()

# JUCE's modules are linked privately into the shared-code library so that their sources are
# compiled once. Tests, tools and benchmarks link `usage_target` instead, which carries the
# library with its headers and definitions (the plug-in formats keep JUCE's own wiring).
function(sorvanel_export_juce_usage target usage_target)
    add_library(${usage_target} INTERFACE)
    target_link_libraries(${usage_target} INTERFACE ${target})
    target_compile_definitions(${usage_target}
        INTERFACE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    target_include_directories(${usage_target}
        INTERFACE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
endfunction()
