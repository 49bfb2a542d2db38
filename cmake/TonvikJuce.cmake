# JUCE from Debian, compiled once into tonvik_juce for the app, the tests and the tools.
find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)

# Debian strips JUCE's bundled codecs; the system libraries stand in.
pkg_check_modules(TONVIK_CODECS REQUIRED IMPORTED_TARGET zlib flac vorbis vorbisenc vorbisfile ogg libpng libjpeg)

set(TONVIK_JUCE_DEFINITIONS
    JUCE_INCLUDE_FLAC_CODE=0
    JUCE_INCLUDE_OGGVORBIS_CODE=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_USE_CURL=1
    JUCE_WEB_BROWSER=0
    JUCE_ALSA=1
    JUCE_JACK=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_PLUGINHOST_AU=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_XRANDR=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

set(TONVIK_JUCE_MODULES
    juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_graphics
    juce::juce_gui_basics juce::juce_gui_extra juce::juce_audio_basics juce::juce_audio_devices
    juce::juce_audio_formats juce::juce_audio_processors juce::juce_audio_utils juce::juce_dsp)

add_library(tonvik_juce STATIC)
target_link_libraries(tonvik_juce
    PRIVATE ${TONVIK_JUCE_MODULES} juce::juce_recommended_config_flags
    PUBLIC PkgConfig::TONVIK_CODECS juce::pkgconfig_JUCE_CURL_LINUX_DEPS)
target_compile_definitions(tonvik_juce PUBLIC ${TONVIK_JUCE_DEFINITIONS} JUCE_STANDALONE_APPLICATION=1)
# Re-export the modules' definitions and include folders, so consumers see the same JUCE
# without compiling it again; the includes come in as system headers.
target_compile_definitions(tonvik_juce INTERFACE
    $<TARGET_PROPERTY:tonvik_juce,COMPILE_DEFINITIONS>)
target_include_directories(tonvik_juce SYSTEM INTERFACE
    $<TARGET_PROPERTY:tonvik_juce,INCLUDE_DIRECTORIES>)
set_target_properties(tonvik_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
# JACK lists the app under this client name (JUCE's default is "JUCEJack"). Only the audio device
# module reads it, so it is set on that one source rather than on every consumer.
set_property(SOURCE ${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp
    TARGET_DIRECTORY tonvik_juce APPEND PROPERTY COMPILE_DEFINITIONS "JUCE_JACK_CLIENT_NAME=\"Tonvik\"")

# The floors below the look compile against tonvik_juce_headless: the same JUCE compiled once
# above, but the headers of the UI modules (juce_gui_basics, juce_gui_extra, and the plug-in host
# and audio utilities that include them) stop the compile, so an include that reaches up into the
# UI fails the build. The stand-in headers are searched before JUCE's own folders.
set(TONVIK_HEADLESS_JUCE_DIR ${PROJECT_BINARY_DIR}/headless-juce)
foreach(module juce_gui_basics juce_gui_extra juce_audio_processors juce_audio_utils)
    file(CONFIGURE OUTPUT ${TONVIK_HEADLESS_JUCE_DIR}/${module}/${module}.h CONTENT
        "#error \"${module} is or needs a JUCE UI module: this library stands below the look and may not include it\"\n")
endforeach()
add_library(tonvik_juce_headless INTERFACE)
target_include_directories(tonvik_juce_headless BEFORE INTERFACE ${TONVIK_HEADLESS_JUCE_DIR})
target_link_libraries(tonvik_juce_headless INTERFACE tonvik_juce)
