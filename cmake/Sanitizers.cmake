# SORVANEL_SANITIZE=address,undefined or thread: applied to every target of the build.
set(SORVANEL_SANITIZE "" CACHE STRING "Sanitizers to build with (address,undefined | thread)")
if(SORVANEL_SANITIZE)
    add_compile_options(-fsanitize=${SORVANEL_SANITIZE} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${SORVANEL_SANITIZE})
endif()
