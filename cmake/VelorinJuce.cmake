# JUCE's modules, compiled once into the static library velorin_juce.
# Every target links it and gets JUCE's include paths and JUCE_* switches from it,
# so all code is built against one configuration of the framework.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELORIN_JUCE_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)

add_library(velorin_juce STATIC)

target_link_libraries(velorin_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_cryptography
        juce::juce_audio_basics
        juce::juce_audio_formats
        juce::juce_audio_devices
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_opengl
    PUBLIC
        PkgConfig::VELORIN_JUCE_SYSTEM_LIBS
        juce::juce_recommended_config_flags)

# The switches that shape the framework for this project:
#  - JUCE_MODAL_LOOPS_PERMITTED: synchronous menus, modal dialogs and progress windows,
#    and runDispatchLoopUntil in tests.
#  - JUCE_USE_CURL / JUCE_WEB_BROWSER off: HTTP goes through the REST client, no browser view.
#  - JUCE_STRICT_REFCOUNTEDPOINTER: no implicit raw-pointer conversions of ref-counted pointers.
#  - JUCE_CATCH_UNHANDLED_EXCEPTIONS stays at the framework's 0: the plug-ins share this build and
#    must not swallow exceptions, so the downloader's unhandledException is never called by the
#    framework (an exception escaping its message loop ends the process through std::terminate).
target_compile_definitions(velorin_juce
    PUBLIC
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_USE_CURL=0
        JUCE_WEB_BROWSER=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_XSHM=1
        $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1>
        $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1>)

# The framework's JACK device type stays off (JUCE_JACK is 0 by default): the standalone player
# uses its own (audio/device), whose process thread reads nothing the message thread changes
# without a handover.

# Re-export what the modules give their users: include paths and JUCE_MODULE_AVAILABLE_* flags.
target_include_directories(velorin_juce SYSTEM INTERFACE
    $<TARGET_PROPERTY:velorin_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(velorin_juce INTERFACE
    $<TARGET_PROPERTY:velorin_juce,COMPILE_DEFINITIONS>)
pkg_check_modules(VELORIN_JUCE_PLATFORM_LIBS REQUIRED IMPORTED_TARGET alsa freetype2)
find_package(Threads REQUIRED)
target_link_libraries(velorin_juce PUBLIC
    PkgConfig::VELORIN_JUCE_PLATFORM_LIBS Threads::Threads GL dl rt)

set_target_properties(velorin_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# JUCE_PLUGINHOST_VST3: the framework's VST3 host (juce::VST3PluginFormat, with the VST3 SDK's
# implementation) is compiled into velorin_juce, for the plug-in's host check; the VST3 client of
# the plug-in bundle takes the SDK's implementation from there. Only the module's own source sees
# the switch (so the rest of the tree keeps its flags); the targets that use the host class or the
# VST3 client define it themselves.
get_target_property(velorin_juce_audio_processors_dir juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
set_source_files_properties(
    "${velorin_juce_audio_processors_dir}/juce_audio_processors/juce_audio_processors.cpp"
    TARGET_DIRECTORY velorin_juce
    PROPERTIES COMPILE_DEFINITIONS JUCE_PLUGINHOST_VST3=1)
