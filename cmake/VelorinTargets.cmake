# Helpers for the project's own targets.

# The folder the standalone program is built into, with the programs that must lie beside it
# (the crash reporter "Skorrel").
set(VELORIN_PROGRAM_DIR "${PROJECT_BINARY_DIR}/app/standalone")

# Warnings for our own code (never for the framework's).
add_library(velorin_warnings INTERFACE)
target_compile_options(velorin_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wno-missing-field-initializers)

# Programs and plug-ins are linked with LLVM's linker where it is installed: it links one of our
# test programs in about a fifth of the time the system's default linker takes, and the build
# links some sixty of them. -DVELORIN_USE_LLD=OFF keeps the default linker.
option(VELORIN_USE_LLD "Link with lld when it is installed" ON)
if(VELORIN_USE_LLD)
    include(CheckLinkerFlag)
    check_linker_flag(CXX "-fuse-ld=lld" VELORIN_HAVE_LLD)
    if(VELORIN_HAVE_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()

# Unity builds: the sources of each of our libraries and programs are compiled in batches, one
# translation unit per batch, so the headers they share (the framework's beyond the precompiled ones,
# GoogleTest's, our own) are read and their templates instantiated once per batch instead of once
# per source. The framework's own sources are compiled once in velorin_juce and never batched.
# A source whose file-local names clash with those of another source of its target is listed in
# cmake/VelorinUnityExclusions.cmake and compiled on its own. -DVELORIN_UNITY_BUILD=OFF compiles
# every source on its own (to check that each one includes what it uses).
option(VELORIN_UNITY_BUILD "Compile the project's sources in batches (unity builds)" ON)
set(VELORIN_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")
include(VelorinUnityExclusions)

function(velorin_use_unity_build target)
    if(NOT VELORIN_UNITY_BUILD)
        return()
    endif()
    set_target_properties(${target} PROPERTIES
        UNITY_BUILD ON
        UNITY_BUILD_BATCH_SIZE ${VELORIN_UNITY_BATCH_SIZE}
        UNITY_BUILD_MODE BATCH)
    # A batch includes its sources, so the compiler takes types in a source's anonymous namespace
    # for types of an included file and would warn about them.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
        file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}" "${path}")
        if(path IN_LIST VELORIN_UNITY_EXCLUSIONS)
            set_source_files_properties(${source} TARGET_DIRECTORY ${target}
                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()

# Precompiled headers: the framework's module headers our code reads (beyond them, only a few
# sources read the plug-in or device headers), built once for the whole tree and reused by every
# target, instead of once per target. A precompiled header only serves compiles with the same code
# generation switches, so there is one for libraries (position-independent code), one for programs
# (position-independent executables) and one for test programs (with GoogleTest's header). Each is
# compiled in a small target of its own (velorin_pch_*) that the users take it from.
set(VELORIN_JUCE_PCH_HEADERS
    <juce_core/juce_core.h>
    <juce_events/juce_events.h>
    <juce_data_structures/juce_data_structures.h>
    <juce_audio_basics/juce_audio_basics.h>
    <juce_audio_formats/juce_audio_formats.h>
    <juce_graphics/juce_graphics.h>
    <juce_gui_basics/juce_gui_basics.h>)

# velorin_pch_target(<out-var> LIBRARY|PROGRAM|TEST): the target holding that kind's header.
function(velorin_pch_target out kind)
    string(TOLOWER "velorin_pch_${kind}" hub)
    set(${out} ${hub} PARENT_SCOPE)
    if(TARGET ${hub})
        return()
    endif()
    set(source "${PROJECT_BINARY_DIR}/pch/${hub}.cpp")
    if(NOT EXISTS "${source}")
        file(WRITE "${source}" "// Compiled only for its precompiled header.\n")
    endif()
    add_library(${hub} OBJECT "${source}")
    target_link_libraries(${hub} PRIVATE velorin_juce velorin_warnings)
    set(headers ${VELORIN_JUCE_PCH_HEADERS})
    if(kind STREQUAL "LIBRARY")
        set_target_properties(${hub} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    else()
        # What executables are compiled with (see CMAKE_POSITION_INDEPENDENT_CODE).
        set_target_properties(${hub} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
        target_compile_options(${hub} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
    endif()
    if(kind STREQUAL "TEST")
        target_link_libraries(${hub} PRIVATE GTest::gtest)
        list(APPEND headers <gtest/gtest.h>)
    endif()
    target_precompile_headers(${hub} PRIVATE ${headers})
endfunction()

# velorin_use_pch(<target> [TEST]): the target's sources start from the shared precompiled header.
function(velorin_use_pch target)
    get_target_property(type ${target} TYPE)
    if("TEST" IN_LIST ARGN)
        set(kind TEST)
    elseif(type STREQUAL "EXECUTABLE")
        set(kind PROGRAM)
    else()
        set(kind LIBRARY)
    endif()
    # A target that hides its symbols compiles the framework's declarations with other visibility:
    # it precompiles the headers itself.
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    get_target_property(inlines_hidden ${target} VISIBILITY_INLINES_HIDDEN)
    if(visibility OR inlines_hidden)
        target_precompile_headers(${target} PRIVATE ${VELORIN_JUCE_PCH_HEADERS})
        return()
    endif()
    velorin_pch_target(hub ${kind})
    target_precompile_headers(${target} REUSE_FROM ${hub})
endfunction()

# The names the folders use; both give the shared header.
function(velorin_use_juce_pch target)
    velorin_use_pch(${target})
endfunction()
function(velorin_use_juce_gui_pch target)
    velorin_use_pch(${target})
endfunction()

# velorin_add_library(<name> SOURCES ... [DEPENDS ...] [JUCE_PCH | JUCE_GUI_PCH])
# One static library per source folder; the folder itself is the include root.
function(velorin_add_library name)
    cmake_parse_arguments(ARG "JUCE_PCH;JUCE_GUI_PCH" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE velorin_warnings)
    if(ARG_JUCE_GUI_PCH)
        velorin_use_juce_gui_pch(${name})
    elseif(ARG_JUCE_PCH)
        velorin_use_juce_pch(${name})
    endif()
    velorin_use_unity_build(${name})
endfunction()

# velorin_test_timeout(<out-var> <seconds>)
# ctest's time limit for a test that needs at most <seconds> in a plain build. Sanitizer builds run
# tests several times slower (the thread sanitizer most: a screen test takes up to two minutes
# there instead of seconds), so they allow more.
function(velorin_test_timeout out seconds)
    if(VELORIN_SANITIZE MATCHES "thread")
        math(EXPR seconds "${seconds} * 10")
    elseif(VELORIN_SANITIZE)
        math(EXPR seconds "${seconds} * 4")
    endif()
    set(${out} ${seconds} PARENT_SCOPE)
endfunction()

# velorin_rest_library_test_environment(<out-var> <uses-the-rest-library>)
# The ctest properties of a test program that runs the REST library's threads: in the
# thread-sanitizer build, ignore_noninstrumented_modules added to TSAN_OPTIONS.
function(velorin_rest_library_test_environment out uses)
    set(properties)
    if(uses AND VELORIN_SANITIZE MATCHES "thread")
        set(properties ENVIRONMENT_MODIFICATION "TSAN_OPTIONS=string_append::ignore_noninstrumented_modules=1")
    endif()
    set(${out} ${properties} PARENT_SCOPE)
endfunction()

# velorin_add_tests(<name> SOURCES ... DEPENDS ... [JUCE_PCH | JUCE_GUI_PCH] [DISPLAY] [SECRET_SERVICE])
# One GoogleTest executable per subsystem; its main comes from velorin_test_main.
# DISPLAY: the program needs an X display; ctest runs it as one test through
# scripts/with-display, which starts a private Xvfb server when DISPLAY is not set
# (one server for the whole program instead of one per test case).
# SECRET_SERVICE: the program needs a Secret Service; ctest runs it as one test through
# scripts/with-secret-service (a private D-Bus session with a throwaway keyring).
# RESOURCE_LOCK <name>: ctest runs the program as one test and never beside another test holding
# the same lock ("jack": private JACK servers do not start reliably side by side).
# REST_LIBRARY: the program runs the REST library's threads. Under the thread sanitizer, what that
# library and the other libraries not built with the sanitizer do through its interceptors is then
# ignored as memory accesses and kept as synchronisation (see tests/tsan.supp). Only these
# programs get it: threads of uninstrumented libraries that are cancelled (JACK's) would end
# inside an ignored interceptor, which the sanitizer takes for a fault.
function(velorin_add_tests name)
    cmake_parse_arguments(ARG "JUCE_PCH;JUCE_GUI_PCH;DISPLAY;SECRET_SERVICE;REST_LIBRARY" "RESOURCE_LOCK" "SOURCES;DEPENDS" ${ARGN})
    velorin_rest_library_test_environment(environment ${ARG_REST_LIBRARY})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} velorin_test_main velorin_warnings)
    # Every test source reads GoogleTest's header: it is precompiled with the framework's.
    velorin_use_pch(${name} TEST)
    velorin_use_unity_build(${name})
    set(launcher)
    if(ARG_SECRET_SERVICE)
        list(APPEND launcher "${PROJECT_SOURCE_DIR}/scripts/with-secret-service")
    endif()
    if(ARG_DISPLAY)
        list(APPEND launcher "${PROJECT_SOURCE_DIR}/scripts/with-display")
    endif()
    if(launcher OR ARG_RESOURCE_LOCK)
        add_test(NAME ${name}
            COMMAND ${launcher} $<TARGET_FILE:${name}>
            WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
        velorin_test_timeout(timeout 600)
        set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} ${environment})
        if(ARG_RESOURCE_LOCK)
            set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
        endif()
        return()
    endif()
    velorin_test_timeout(timeout 300)
    velorin_test_timeout(discovery_timeout 60)
    gtest_discover_tests(${name}
        WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
        DISCOVERY_TIMEOUT ${discovery_timeout}
        PROPERTIES TIMEOUT ${timeout} ${environment})
endfunction()
