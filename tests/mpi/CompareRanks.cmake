# Runs veldramor-cli and veldramor-mpi on RANKS ranks with the same arguments and fails unless
# standard output, the exit code and every file written are the same bytes.
#   cmake -DCLI=... -DMPI=... -DMPIEXEC=... -DRANKS=N -DDATA=dir -DEXAMPLES=dir -DWORK=dir -P
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/cli ${WORK}/mpi)
# --oversubscribe: more ranks than cores; the shared-memory and self transports only, so that
# the run needs no network.
set(launch ${MPIEXEC} -n ${RANKS} --oversubscribe --mca btl self,vader)

set(failures 0)
# run(NAME ARGS...): @OUT@ in ARGS stands for a file the command writes.
function(run name)
    foreach(side cli mpi)
        set(args)
        foreach(a ${ARGN})
            string(REPLACE "@OUT@" "${WORK}/${side}/${name}.out" a "${a}")
            list(APPEND args "${a}")
        endforeach()
        if(side STREQUAL "cli")
            set(program ${CLI})
        else()
            set(program ${launch} ${MPI})
        endif()
        execute_process(COMMAND ${program} ${args}
                        OUTPUT_FILE ${WORK}/${side}/${name}.stdout
                        ERROR_VARIABLE err_${side} RESULT_VARIABLE rc_${side})
    endforeach()
    set(bad "")
    if(NOT rc_cli STREQUAL rc_mpi)
        set(bad "exit code ${rc_cli} (cli) against ${rc_mpi} (mpi)")
    endif()
    foreach(kind stdout out)
        set(a ${WORK}/cli/${name}.${kind})
        set(b ${WORK}/mpi/${name}.${kind})
        if(EXISTS ${a} OR EXISTS ${b})
            execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b}
                            RESULT_VARIABLE differ)
            if(differ)
                set(bad "${bad} ${kind} differs")
            endif()
        endif()
    endforeach()
    if(bad)
        message(SEND_ERROR "${name} on ${RANKS} ranks: ${bad}\n--- cli stderr:\n${err_cli}\n"
                           "--- mpi stderr:\n${err_mpi}")
    endif()
endfunction()

# Several files (replies across files and so across ranks, an ID used again in a later file,
# a CSV row repeating an earlier file's id, authors first seen late) and a container.
set(corpus ${DATA} ${EXAMPLES}/sample-chat-export.zip)
# The help is written once, by rank 0.
run(help --help)
run(stats stats ${corpus})
run(warriors warriors ${corpus} --format csv)
run(ids ids ${corpus} --format json)
run(graph graph ${corpus})
run(save save ${corpus} @OUT@)
run(report stats ${corpus} --report @OUT@)
# Two inputs: on three ranks one has nothing to read.
run(two_inputs stats ${DATA}/1-first.mbox ${DATA}/2-second.mbox)
run(nothing stats ${EXAMPLES}/sample.log ${DATA})
# Tournaments: a free-for-all and a group battle, from one forum log and from the corpus.
run(free_for_all tournament ${EXAMPLES}/sample.log --a BQW41705,BWY90338,CHM41287,CMW13764
    --battles 60 --seed 11)
run(groups tournament ${EXAMPLES}/sample.log --a BQW41705,BWY90338 --b CHM41287,CMW13764
    --battles 60 --seed 12 --format json --threads 2)
run(corpus_groups tournament ${corpus} --a HNV42535,CYT48844 --b FJD40352,AJQ93588
    --battles 40 --seed 13 --max-turns 50 --lang en)
