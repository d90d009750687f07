# Builds from scratch (scripts/run-demo turns precompiled headers on): precompiled headers and
# unity builds, both off by default. A build folder that is kept gains little from them, and
# their compilations are not shared through ccache with other build folders.
#
# With VELMORA_PRECOMPILE_HEADERS the headers of cmake/precompiled.h are compiled once for each
# kind of target and reused by all targets of that kind (REUSE_FROM): libraries that use Qt
# Widgets, the other Qt libraries, and the test programs (which add GoogleTest). GCC reports a
# reused header that does not fit (-Winvalid-pch, which CMake adds).
#
# With VELMORA_UNITY_BUILD the files of every library are compiled VELMORA_UNITY_BATCH_SIZE at a
# time. A file that does not compile beside others (a name of its own at file scope that a
# neighbour defines too) is left out with NO_UNITY in its folder's velmora_library call, but
# renaming the clash is better. Many libraries still have such clashes (helpers such as kTag,
# invalid() or timestampOf() in unnamed namespaces of several files), so nothing turns it on yet.

# Registers a target for the settings above; kind is library or test.
function(velmora_build_from_scratch target kind)
    if(VELMORA_UNITY_BUILD AND kind STREQUAL "library")
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                              UNITY_BUILD_BATCH_SIZE ${VELMORA_UNITY_BATCH_SIZE})
    endif()
    if(VELMORA_PRECOMPILE_HEADERS)
        set_property(GLOBAL APPEND PROPERTY VELMORA_PCH_${kind} ${target})
    endif()
endfunction()

# Whether target links the Qt module (Core, Widgets), directly or through its libraries.
function(_velmora_links target module out)
    get_property(known GLOBAL PROPERTY _velmora_links_${module}_${target} SET)
    if(known)
        get_property(result GLOBAL PROPERTY _velmora_links_${module}_${target})
        set(${out} ${result} PARENT_SCOPE)
        return()
    endif()
    set_property(GLOBAL PROPERTY _velmora_links_${module}_${target} FALSE) # against cycles
    set(result FALSE)
    if(target MATCHES "^Qt6?::${module}$")
        set(result TRUE)
    else()
        set(libs "")
        get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND libs ${interface})
        endif()
        get_target_property(type ${target} TYPE)
        get_target_property(imported ${target} IMPORTED)
        if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(own ${target} LINK_LIBRARIES)
            if(own)
                list(APPEND libs ${own})
            endif()
        endif()
        foreach(lib ${libs})
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.+)>$" "\\1" lib "${lib}")
            if(TARGET "${lib}")
                _velmora_links("${lib}" ${module} linked)
                if(linked)
                    set(result TRUE)
                    break()
                endif()
            endif()
        endforeach()
    endif()
    set_property(GLOBAL PROPERTY _velmora_links_${module}_${target} ${result})
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# Gives every registered target its precompiled headers; called once all targets exist.
function(velmora_finish_build_from_scratch)
    if(NOT VELMORA_PRECOMPILE_HEADERS)
        return()
    endif()
    set(dir ${CMAKE_BINARY_DIR}/precompiled)
    file(MAKE_DIRECTORY ${dir})
    if(NOT EXISTS ${dir}/holder.cpp)
        file(WRITE ${dir}/holder.cpp "// Holds the precompiled headers.\n")
        file(WRITE ${dir}/holder_main.cpp "// Holds the precompiled headers.\nint main() { return 0; }\n")
    endif()
    add_library(velmora_precompiled_core OBJECT ${dir}/holder.cpp)
    target_link_libraries(velmora_precompiled_core PRIVATE Qt6::Core QCoro6::Core)
    target_precompile_headers(velmora_precompiled_core PRIVATE
                              ${CMAKE_SOURCE_DIR}/cmake/precompiled.h)
    add_library(velmora_precompiled_widgets OBJECT ${dir}/holder.cpp)
    target_link_libraries(velmora_precompiled_widgets PRIVATE Qt6::Widgets QCoro6::Core)
    target_precompile_headers(velmora_precompiled_widgets PRIVATE
                              ${CMAKE_SOURCE_DIR}/cmake/precompiled.h)
    get_property(libraries GLOBAL PROPERTY VELMORA_PCH_library)
    foreach(target ${libraries})
        _velmora_links(${target} Widgets widgets)
        _velmora_links(${target} Core core)
        if(widgets)
            target_precompile_headers(${target} REUSE_FROM velmora_precompiled_widgets)
        elseif(core)
            target_precompile_headers(${target} REUSE_FROM velmora_precompiled_core)
        endif() # plain C++ (the host's runner, shared with its Win32 build): nothing to reuse
    endforeach()
    get_property(tests GLOBAL PROPERTY VELMORA_PCH_test)
    if(tests)
        # Test programs are position-independent executables: their header is made by one too.
        add_executable(velmora_precompiled_tests EXCLUDE_FROM_ALL ${dir}/holder_main.cpp)
        target_link_libraries(velmora_precompiled_tests PRIVATE Qt6::Widgets Qt6::Test
                              QCoro6::Core GTest::gtest GTest::gmock)
        target_precompile_headers(velmora_precompiled_tests PRIVATE
                                  ${CMAKE_SOURCE_DIR}/cmake/precompiled_tests.h)
        foreach(target ${tests})
            target_precompile_headers(${target} REUSE_FROM velmora_precompiled_tests)
        endforeach()
    endif()
endfunction()
