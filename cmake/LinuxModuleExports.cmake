# On Linux the bundle exports its three VST 3 entry points and nothing else. JUCE hides its own
# names, but not the standard library's template instances, the binary data, or AddressSanitizer's
# ODR indicators. GCC makes some of the standard library's objects STB_GNU_UNIQUE, and glibc never
# unloads a module once it has bound one of those.

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(quillon_export_map "${CMAKE_CURRENT_LIST_DIR}/Vst3ModuleExports.map")
    target_link_options(Quillon_VST3 PRIVATE "LINKER:--version-script=${quillon_export_map}")
    set_property(TARGET Quillon_VST3 APPEND PROPERTY LINK_DEPENDS "${quillon_export_map}")

    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        foreach(target IN ITEMS Quillon QuillonBinaryData Quillon_VST3)
            target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-gnu-unique>)
        endforeach()
    endif()
endif()
