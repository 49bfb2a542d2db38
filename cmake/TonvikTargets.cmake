# Warnings for the project's own code; JUCE headers come in as system includes.
function(tonvik_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror=unused-result -Winvalid-pch)
endfunction()

# Every source of a kind starts with the same JUCE headers, so each kind parses them once: one
# target builds the precompiled header and the others of its kind reuse it (same flags, so GCC takes
# it; a target whose flags differ just reads the headers again). Headless libraries may not see the
# UI modules; test programs add GoogleTest.
option(TONVIK_PRECOMPILED_HEADERS "Precompile the JUCE headers once per kind of target" ON)
set(TONVIK_PCH_headless <juce_core/juce_core.h> <juce_events/juce_events.h>
    <juce_data_structures/juce_data_structures.h> <juce_audio_basics/juce_audio_basics.h>
    <juce_audio_formats/juce_audio_formats.h> <juce_audio_devices/juce_audio_devices.h>)
set(TONVIK_PCH_library ${TONVIK_PCH_headless} <juce_gui_extra/juce_gui_extra.h>
    <juce_audio_processors/juce_audio_processors.h> <juce_audio_utils/juce_audio_utils.h>
    <juce_dsp/juce_dsp.h>)
set(TONVIK_PCH_test ${TONVIK_PCH_library} <gtest/gtest.h>)

function(tonvik_precompile_headers target kind)
    if(NOT TONVIK_PRECOMPILED_HEADERS)
        return()
    endif()
    get_property(donor GLOBAL PROPERTY TONVIK_PCH_DONOR_${kind})
    if(donor)
        target_precompile_headers(${target} REUSE_FROM ${donor})
    else()
        target_precompile_headers(${target} PRIVATE ${TONVIK_PCH_${kind}})
        set_property(GLOBAL PROPERTY TONVIK_PCH_DONOR_${kind} ${target})
    endif()
endfunction()

# A library for one subsystem folder: every .cpp in the folder, include root src/.
#   tonvik_add_subsystem_library(NAME tonvik_x SOURCES a.cpp b.cpp LINKS tonvik_y PRIVATE_LINKS tonvik_z [HEADLESS])
# LINKS are what the folder's headers include; PRIVATE_LINKS what only its sources include.
# HEADLESS compiles the folder against tonvik_juce_headless: a UI module's header fails its build.
function(tonvik_add_subsystem_library)
    cmake_parse_arguments(ARG "HEADLESS" "NAME" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
    if(NOT ARG_SOURCES)
        # A folder with headers only (or none yet) still gives its users the include root.
        add_library(${ARG_NAME} INTERFACE)
        target_include_directories(${ARG_NAME} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${ARG_NAME} INTERFACE tonvik_juce ${ARG_LINKS} ${ARG_PRIVATE_LINKS})
        return()
    endif()
    add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
    target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${ARG_NAME} PUBLIC tonvik_juce ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
    if(ARG_HEADLESS)
        # Private, so the libraries above that link this one keep the whole of JUCE.
        target_link_libraries(${ARG_NAME} PRIVATE tonvik_juce_headless)
        tonvik_precompile_headers(${ARG_NAME} headless)
    else()
        tonvik_precompile_headers(${ARG_NAME} library)
    endif()
    tonvik_warnings(${ARG_NAME})
endfunction()

# One GoogleTest executable per subsystem test folder, each test its own CTest entry.
#   tonvik_add_gtest(NAME tonvik_x_tests SOURCES ... LINKS ... [RUN_SERIAL] [LABEL ui|jack|app])
# RUN_SERIAL tests run alone, with nothing else loading the machine.
# LABEL says what the tests need, the most first: app (they start the built application), jack
# (the JACK server, with or without a window), ui (a window on the X display); without it the
# table in tests/CMakeLists.txt gives it, and a test with none is headless: the suite runs those
# first, in parallel (devtools/run-tests.sh). One label a test: CTest sums its time per label.
# A sanitized build runs several times slower, so its runs raise the per-test limit.
set(TONVIK_TEST_TIMEOUT 120 CACHE STRING "Seconds a single test may run")

function(tonvik_add_gtest)
    cmake_parse_arguments(ARG "RUN_SERIAL" "NAME;LABEL" "SOURCES;LINKS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE tonvik_test_support ${ARG_LINKS})
    tonvik_warnings(${ARG_NAME})
    tonvik_precompile_headers(${ARG_NAME} test)
    if(NOT ARG_LABEL)
        set(ARG_LABEL ${TONVIK_TEST_LABEL_${ARG_NAME}})
    endif()
    if(NOT ARG_LABEL)
        # A test that must run alone shares the display or the JACK server: the headless ones run
        # all at once beside the others, so such a test says which it needs.
        if(ARG_RUN_SERIAL)
            message(FATAL_ERROR "${ARG_NAME} runs alone but has no label: name it in tests/CMakeLists.txt")
        endif()
        set(ARG_LABEL headless)
    endif()
    set(properties TIMEOUT ${TONVIK_TEST_TIMEOUT} LABELS ${ARG_LABEL})
    if(ARG_RUN_SERIAL)
        list(APPEND properties RUN_SERIAL TRUE)
    endif()
    gtest_discover_tests(${ARG_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES ${properties})
endfunction()

# A small program that a test starts as a second process (locks, the scanner, crashes).
#   tonvik_add_test_helper(NAME x SOURCES ... LINKS ...)
function(tonvik_add_test_helper)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LINKS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE tonvik_juce ${ARG_LINKS})
    target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    tonvik_warnings(${ARG_NAME})
endfunction()
