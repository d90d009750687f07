# The part of the tree a folder belongs to: platform, server, core (app/core, app/styles,
# app/application and the module), features (app/features), host (windows_host) or tools.
function(velmora_tree_part out)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    if(rel MATCHES "^app/features(/|$)")
        set(part features)
    elseif(rel MATCHES "^app(/|$)")
        set(part core)
    elseif(rel MATCHES "^windows_host(/|$)")
        set(part host)
    elseif(rel MATCHES "^([^/]+)")
        set(part ${CMAKE_MATCH_1})
    else()
        set(part other)
    endif()
    set(${out} ${part} PARENT_SCOPE)
endfunction()

# velmora_add_test(<name> SOURCES <files...> LIBS <targets...>)
#
# One GoogleTest executable. Tests link velmora_test_main, which starts a QApplication
# (offscreen unless QT_QPA_PLATFORM is set) and runs every test on the GUI thread; a failed
# VELMORA_CHECK fails the running test. The tests carry the CTest label of their part of the
# tree (velmora_tree_part), and the target velmora_tests_<part> builds that part's programs:
#   scripts/build --target velmora_tests_server && ctest --test-dir build -L server
function(velmora_add_test name)
    if(NOT VELMORA_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} velmora_test_main GTest::gtest GTest::gmock)
    target_compile_definitions(${name} PRIVATE VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                               VELMORA_BINARY_DIR="${CMAKE_BINARY_DIR}")
    velmora_build_from_scratch(${name} test)
    velmora_tree_part(part)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 LABELS ${part})
    if(NOT TARGET velmora_tests_${part})
        add_custom_target(velmora_tests_${part})
    endif()
    add_dependencies(velmora_tests_${part} ${name})
endfunction()

# velmora_library(<target> [SHARED] [DIRS <sub-folders>] LIBS <public deps...>
#                 [TEST_LIBS <extra test deps...>] [EXCLUDE <relative path prefixes>]
#                 [NO_UNITY <relative paths>])
#
# A library made of every .cpp below the current folder, except tests (*_test.cpp) and
# test doubles (anything under a testing/ folder). Tests beside the code form one test
# executable <target>_tests; test doubles form <target>_testing, which other tests may link.
# New files are picked up without editing any CMakeLists (CONFIGURE_DEPENDS). NO_UNITY names
# files that a unity build compiles on their own (cmake/build_from_scratch.cmake).
function(velmora_library target)
    cmake_parse_arguments(ARG "SHARED" "" "DIRS;LIBS;TEST_LIBS;EXCLUDE;NO_UNITY" ${ARGN})
    if(NOT ARG_DIRS)
        set(ARG_DIRS .)
    endif()
    set(all_sources "")
    foreach(dir ${ARG_DIRS})
        file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
        list(APPEND all_sources ${dir_sources})
    endforeach()
    set(lib_sources "")
    set(test_sources "")
    set(testing_sources "")
    foreach(f ${all_sources})
        file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${f})
        set(skip FALSE)
        foreach(ex ${ARG_EXCLUDE})
            if(rel MATCHES "^${ex}")
                set(skip TRUE)
            endif()
        endforeach()
        if(skip)
            continue()
        endif()
        if(rel MATCHES "(^|/)testing/")
            list(APPEND testing_sources ${f})
        elseif(rel MATCHES "_test\\.cpp$")
            list(APPEND test_sources ${f})
        else()
            list(APPEND lib_sources ${f})
        endif()
    endforeach()
    if(ARG_SHARED)
        add_library(${target} SHARED ${lib_sources})
    else()
        add_library(${target} STATIC ${lib_sources})
    endif()
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
    velmora_build_from_scratch(${target} library)
    foreach(file ${ARG_NO_UNITY})
        set_source_files_properties(${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
    if(NOT VELMORA_BUILD_TESTS)
        return()
    endif()
    set(test_libs ${target} ${ARG_TEST_LIBS})
    if(testing_sources)
        add_library(${target}_testing STATIC ${testing_sources})
        target_link_libraries(${target}_testing PUBLIC ${target} GTest::gtest GTest::gmock)
        velmora_build_from_scratch(${target}_testing library)
        list(APPEND test_libs ${target}_testing)
    endif()
    if(test_sources)
        velmora_add_test(${target}_tests SOURCES ${test_sources} LIBS ${test_libs})
    endif()
endfunction()

# Adds every direct sub-folder that has a CMakeLists.txt.
function(velmora_add_subfolders)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child ${children})
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
           AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()
