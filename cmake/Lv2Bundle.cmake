# The LV2 bundle as hosts and LV2 tools want it: a folder and a library named without spaces
# (lv2_validate and many scripts cannot take one), and the turtle that the framework generates
# after each build completed by tools/lv2turtle (plug-in class, units, toggles and enumerations
# with scale points in the parameters' own units, a mailto: address).
set(SORVANEL_LV2_BUNDLE_NAME "sorvanel-expander" CACHE STRING "LV2 bundle folder and library name (no .lv2)")

function(sorvanel_complete_lv2_bundle plugin_target code_target)
    set(lv2_target ${plugin_target}_LV2)

    # Same place as the framework's default (…_artefacts/<config>/LV2), another folder name.
    get_target_property(default_dir ${lv2_target} LIBRARY_OUTPUT_DIRECTORY)
    get_filename_component(lv2_products "${default_dir}" DIRECTORY)
    set(bundle_dir "${lv2_products}/${SORVANEL_LV2_BUNDLE_NAME}.lv2")
    set_target_properties(${lv2_target} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY "${bundle_dir}"
        OUTPUT_NAME "${SORVANEL_LV2_BUNDLE_NAME}"
        PREFIX ""
        JUCE_PLUGIN_ARTEFACT_FILE "${bundle_dir}")

    add_executable(sorvanel-lv2-turtle "${CMAKE_SOURCE_DIR}/tools/lv2turtle/Lv2TurtleMain.cpp")
    target_link_libraries(sorvanel-lv2-turtle PRIVATE ${code_target})
    sorvanel_enable_warnings(sorvanel-lv2-turtle)

    # Runs after the framework's own post-build step, which writes the turtle. Post-build steps
    # run when the library is linked, so a changed tool links it again.
    add_custom_command(TARGET ${lv2_target} POST_BUILD
        COMMAND sorvanel-lv2-turtle "$<TARGET_FILE_DIR:${lv2_target}>"
        VERBATIM)
    set_property(TARGET ${lv2_target} APPEND PROPERTY LINK_DEPENDS "$<TARGET_FILE:sorvanel-lv2-turtle>")
endfunction()
