# Makes a gzipped man page from its roff template: @VERSION@ becomes VERSION and, when PROGRAM is
# given, @HELP@ becomes the output of "PROGRAM --help", so that the options are written once, in
# the program. Run with cmake -DTEMPLATE=... -DOUTPUT=... -DVERSION=... [-DPROGRAM=...] -P.
cmake_minimum_required(VERSION 3.25)

file(READ "${TEMPLATE}" page)
if(DEFINED PROGRAM AND NOT PROGRAM STREQUAL "")
    execute_process(COMMAND "${PROGRAM}" --help
        OUTPUT_VARIABLE help RESULT_VARIABLE rc ENCODING UTF-8)
    if(NOT rc EQUAL 0 OR help STREQUAL "")
        message(FATAL_ERROR "${PROGRAM} --help failed (${rc})")
    endif()
    string(REGEX REPLACE "\n+$" "" help "${help}")
    # Roff: a backslash prints as \e, a minus as \- (an ASCII hyphen-minus that can be copied),
    # and a line may not start with a control character.
    string(REPLACE "\\" "\\e" help "${help}")
    string(REPLACE "-" "\\-" help "${help}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
    string(REPLACE "@HELP@" "${help}" page "${page}")
endif()
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
execute_process(COMMAND gzip -9nc "${OUTPUT}" OUTPUT_FILE "${OUTPUT}.gz" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${OUTPUT} failed")
endif()
