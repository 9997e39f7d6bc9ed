# Runs veldramor-cli and veldramor-mpi on RANKS ranks with the same arguments and fails unless
# standard output, the exit code and every file written are the same bytes.
#   cmake -DCLI=... -DMPI=... -DMPIEXEC=... -DRANKS=N -DDATA=dir -DEXPORTS=dir -DEXAMPLES=dir
#         -DWORK=dir -P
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

# Dumps and chat exports read as one discussion: a site dump whose tables fall to different
# ranks, a second site on a later rank (whose users and posts the sites' order names), forum
# dump comments answering submissions of another file, channels, and adjacency in chat texts.
set(dumps ${EXAMPLES}/sample-stackexchange ${EXAMPLES}/sample-reddit-submissions.ndjson
    ${EXAMPLES}/sample-reddit-comments.ndjson.zst ${EXAMPLES}/sample-telegram.json
    ${EXAMPLES}/sample-whatsapp.zip ${EXAMPLES}/sample-line.txt ${EXAMPLES}/sample.mbox
    ${EXPORTS}/site-b)
run(dumps_stats stats ${dumps} --report @OUT@)
run(dumps_ids ids ${dumps} --format json)
# A Slack export whose list of users falls to an earlier rank than the days of a channel.
run(slack_users ids ${EXPORTS}/slack --format json)
# Periods, aliases, channels and reply rules, alone and together; the report tells what was
# left out, the aliases that named no identity, the channels and the rules used.
run(until stats ${dumps} --until 2024-01-01T03:00 --report @OUT@)
run(since ids ${dumps} --since 2024-01-01T02:00 --format json)
run(aliases stats ${dumps} ${corpus} --aliases ${EXPORTS}/aliases.txt --report @OUT@)
run(aliases_ids ids ${dumps} --aliases ${EXPORTS}/aliases.txt)
run(channels stats ${dumps} --channel dev,japan,雑談 --report @OUT@)
run(adjacent graph ${dumps} --reply-rule adjacent:10)
run(no_replies stats ${dumps} ${corpus} --reply-rule none --report @OUT@)
run(together warriors ${dumps} --since 2023-12-31T12:00 --until 2024-01-02 --aliases
    ${EXPORTS}/aliases.txt --channel dev,japan,cpp,雑談 --reply-rule adjacent:3 --format csv)
run(period_save save ${dumps} --since 2024-01-01T01:00 @OUT@)
# The activity keeps every message's time: rank 0 reads the inputs alone.
run(activity activity ${dumps} --by day --aliases ${EXPORTS}/aliases.txt)
