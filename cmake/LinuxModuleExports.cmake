# On Linux the bundle exports its three VST 3 entry points and nothing else. JUCE hides its own
# names, but not the standard library's template instances, the binary data, or AddressSanitizer's
# ODR indicators. GCC makes inline variables and the static locals of inline functions
# STB_GNU_UNIQUE, and glibc never unloads a module once it has bound one of those; the version
# script makes them local like every other name, so no lookup can bind one.

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(quillon_export_map "${CMAKE_CURRENT_LIST_DIR}/Vst3ModuleExports.map")
    target_link_options(Quillon_VST3 PRIVATE "LINKER:--version-script=${quillon_export_map}")
    set_property(TARGET Quillon_VST3 APPEND PROPERTY LINK_DEPENDS "${quillon_export_map}")
endif()
