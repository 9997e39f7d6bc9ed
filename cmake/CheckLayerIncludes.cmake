# Holds every #include "layer/..." line under SOURCE_DIR to the arrows of LAYERS (src/Layers.cmake):
# a layer's sources may include their own layer, the layers its arrows point to, and whatever
# those may include in turn. Every folder under SOURCE_DIR has to be a layer of the table.
#
#   cmake -DSOURCE_DIR=<folder of the layers> -DLAYERS=<table> -P CheckLayerIncludes.cmake
#
# Prints each include against the order with its file and line, and fails when there is one.
cmake_minimum_required(VERSION 3.25)
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
include(${LAYERS})

# What each layer may include: the arrows and everything reachable along them.
foreach(layer IN LISTS vd_layers)
    set(reach ${vd_${layer}_uses})
    set(todo ${vd_${layer}_uses})
    while(todo)
        list(POP_FRONT todo next)
        foreach(further IN LISTS vd_${next}_uses)
            if(NOT further IN_LIST reach)
                list(APPEND reach ${further})
                list(APPEND todo ${further})
            endif()
        endforeach()
    endwhile()
    set(reach_${layer} ${reach})
endforeach()

set(faults)
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(folder IN LISTS folders)
    if(IS_DIRECTORY ${SOURCE_DIR}/${folder} AND NOT folder IN_LIST vd_layers)
        list(APPEND faults "${folder}/: a folder that is no layer of ${LAYERS}")
    endif()
endforeach()

foreach(layer IN LISTS vd_layers)
    file(GLOB_RECURSE sources ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
    foreach(source IN LISTS sources)
        file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([A-Za-z0-9_]+)/.*" "\\1" used
                                 "${line}")
            if(used STREQUAL layer OR NOT used IN_LIST vd_layers OR used IN_LIST reach_${layer})
                continue()
            endif()
            file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
            string(STRIP "${line}" line)
            list(APPEND faults "${shown}: ${line}: ${layer} has no arrow to ${used}")
        endforeach()
    endforeach()
endforeach()

if(faults)
    # One line each, as they are (an error message would be wrapped).
    foreach(fault IN LISTS faults)
        message(NOTICE "${fault}")
    endforeach()
    list(LENGTH faults count)
    message(FATAL_ERROR "${count} includes against the layer order")
endif()
list(LENGTH vd_layers count)
message(STATUS "The includes of ${count} layers follow their arrows")
