# The subsystem libraries that exist in this tree, for tools and benchmarks that may use any: one
# per folder of TONVIK_SUBSYSTEMS (the rig model is engine/rig/), and the embedded resources.
function(tonvik_existing_libraries out)
    set(result)
    foreach(subsystem IN LISTS TONVIK_SUBSYSTEMS ITEMS rig resources fonts)
        if(TARGET tonvik_${subsystem})
            list(APPEND result tonvik_${subsystem})
        endif()
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()
