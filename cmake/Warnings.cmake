# Warnings for the project's own sources only; JUCE's module sources keep their own settings.
function(sorvanel_enable_warnings target)
    get_target_property(srcs ${target} SOURCES)
    foreach(src IN LISTS srcs)
        if(src MATCHES "^${CMAKE_SOURCE_DIR}/(src|tests|tools|bench)/.*\\.cpp$")
            set_property(SOURCE ${src} TARGET_DIRECTORY ${target} APPEND PROPERTY
                COMPILE_OPTIONS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wconversion -Wno-sign-conversion
                                -Wno-float-conversion -Wunused -Woverloaded-virtual)
        endif()
    endforeach()
endfunction()
