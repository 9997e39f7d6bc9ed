#!/usr/bin/env bash
# The bash completion of veldramor-cli: commands, options, file names and the member IDs of the
# file on the line, and never anything a file holds run as a command.
# usage: completion_test.sh COMPLETION_SCRIPT VELDRAMOR_CLI SAMPLE_LOG
set -uo pipefail
script=$1 cli=$2 sample=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$sample" forum.log
mkdir logs && touch logs/a.log logs/b.wrp randoms.txt

# shellcheck source=/dev/null
source "$script"
# The program as typed on the line: the build's copy, by its path.
prog=$work/veldramor-cli
ln -s "$cli" "$prog"

failures=0
# complete LINE: COMP_WORDS from the words of LINE (a trailing space starts an empty word), then
# prints COMPREPLY sorted, one a line.
complete_line() {
    local line=$1
    read -r -a COMP_WORDS <<<"$line"
    COMP_WORDS=("$prog" "${COMP_WORDS[@]}")
    [[ $line == *" " || -z $line ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _veldramor_cli
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort
}
expect() {
    local line=$1 want=$2 got
    got=$(complete_line "$line")
    if [[ $got != "$want" ]]; then
        echo "FAIL: '$line'"
        echo "  want: $(tr '\n' ' ' <<<"$want")"
        echo "  got:  $(tr '\n' ' ' <<<"$got")"
        failures=$((failures + 1))
    fi
}

ids=$("$cli" warriors forum.log | cut -f1 | tail -n +2 | sort)
first=$(head -n1 <<<"$ids")
second=$(sed -n 2p <<<"$ids")
[[ $(wc -l <<<"$ids") -gt 2 ]] || { echo "FAIL: the sample has too few members"; exit 1; }

# line                                   expected completions
expect ""                                "$(printf '%s\n' --help battle help save stats targets warriors | sort)"
expect "ta"                              "targets"
expect "warriors --"                     "$(printf '%s\n' --help --sjis | sort)"
expect "battle forum.log --m"            "--max-turns"
expect "battle forum.log --s"            "$(printf '%s\n' --seed --sjis | sort)"
expect "stats logs/"                     "$(printf '%s\n' logs/a.log logs/b.wrp)"
expect "stats forum.log "                ""
expect "save forum.log logs/b"           "logs/b.wrp"
expect "save forum.log out.wrp "         ""
expect "targets forum.log "              "$ids"
expect "targets forum.log ${first:0:5}"  "$(grep "^${first:0:5}" <<<"$ids")"
expect "battle forum.log --a "           "$ids"
expect "battle forum.log --seed 3 --b $first,${second:0:4}" \
    "$(grep "^${second:0:4}" <<<"$ids" | sed "s/^/$first,/")"
expect "battle forum.log --randoms rand" "randoms.txt"
expect "battle forum.log --seed "        ""
expect "battle missing.log --a "         ""
expect "unknown "                        ""

# A parameter file whose one member ID is a command substitution: shown by the program, but
# never offered and never run.
{
    printf '\x01\x00\x00\x00'        # one member
    printf '$(:>pwn)'                # its 8-byte ID
    printf '\x01\x00\x00\x00x'       # handle "x"
    for _ in 1 2 3 4 5 6; do printf '\x01\x00\x00\x00'; done
    printf '\x00\x00\x00\x00'        # no comment targets
} >evil.wrp
if ! "$cli" warriors evil.wrp | grep -qF '$(:>pwn)'; then
    echo "FAIL: the program does not read the crafted file, so this case proves nothing"
    failures=$((failures + 1))
fi
expect "battle evil.wrp --a "            ""
expect "targets evil.wrp "               ""
if [[ -e pwn ]]; then
    echo "FAIL: a member ID from the file was run as a command"
    failures=$((failures + 1))
fi

((failures == 0)) && echo "all completion cases pass"
exit $((failures > 0))
