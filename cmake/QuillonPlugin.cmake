# The plug-in target. JUCE makes "Quillon" the shared code library (JUCE's modules and our own
# sources, compiled once) and "Quillon_VST3" the bundle; tests and benchmarks link "Quillon".

juce_add_plugin(Quillon
    PRODUCT_NAME "Quillon"
    COMPANY_NAME "Marrowgate"
    COMPANY_WEBSITE ""
    COMPANY_EMAIL ""
    VERSION 1.0.0
    PLUGIN_MANUFACTURER_CODE Manu
    PLUGIN_CODE Omcb
    FORMATS VST3
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx
    VST2_CATEGORY kPlugCategEffect
    COPY_PLUGIN_AFTER_BUILD ${QUILLON_COPY_PLUGIN})

set(QUILLON_MODEL_SOURCES
    model/JfetChannelModel.cpp)

set(QUILLON_PROCESSOR_SOURCES
    processor/PluginProcessor.cpp
    processor/StoredState.cpp
    processor/XmlMarkupScan.cpp)

set(QUILLON_EDITOR_SOURCES
    editor/MonochromeBarLookAndFeel.cpp
    editor/PluginEditor.cpp)

set(QUILLON_SOURCES ${QUILLON_MODEL_SOURCES} ${QUILLON_PROCESSOR_SOURCES} ${QUILLON_EDITOR_SOURCES})

target_sources(Quillon PRIVATE ${QUILLON_SOURCES})

set_source_files_properties(${QUILLON_SOURCES} PROPERTIES
    COMPILE_OPTIONS "${QUILLON_WARNING_FLAGS}")

target_include_directories(Quillon PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")

# JUCE's audio formats module comes in only as a dependency of juce_dsp, and the plug-in reads
# no audio files: no FLAC codec.
target_compile_definitions(Quillon PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_VST3_CAN_REPLACE_VST2=0)

# Debian's JUCE tree leaves out the bundled codecs and image libraries; link the system's.
# (JUCE trees on Windows and macOS carry their own.)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(QUILLON_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
        zlib libpng libjpeg vorbis vorbisenc vorbisfile ogg)
    target_link_libraries(Quillon PUBLIC PkgConfig::QUILLON_SYSTEM_LIBS)
endif()

# The logo, compiled in as BinaryData::logo_png. Public, so the tests that link Quillon get it too.
juce_add_binary_data(QuillonBinaryData SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/resources/logo.png")
target_link_libraries(Quillon PUBLIC QuillonBinaryData)

target_link_libraries(Quillon
    PRIVATE
        juce::juce_audio_processors
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags)
