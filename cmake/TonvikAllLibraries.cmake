# The subsystem libraries that exist in this tree, for tools and benchmarks that may use any.
function(tonvik_existing_libraries out)
    set(result)
    foreach(name tonvik_platform tonvik_core tonvik_rig tonvik_audio_bus tonvik_engine tonvik_storage
                 tonvik_look tonvik_app tonvik_main tonvik_chain tonvik_controls tonvik_controls_window tonvik_tools
                 tonvik_tool_panels
                 tonvik_practice tonvik_practice_window tonvik_journal tonvik_jam tonvik_jam_window
                 tonvik_help tonvik_fx tonvik_resources)
        if(TARGET ${name})
            list(APPEND result ${name})
        endif()
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()
