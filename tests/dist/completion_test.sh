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
expect ""                                "$(printf '%s\n' --help activity battle graph help ids save stats targets tournament warriors | sort)"
expect "ta"                              "targets"
expect "warriors --"                     "$(printf '%s\n' --aliases --channel --csv-columns --format --help --input-format --max-expanded --reply-rule --report --since --sjis --strict --subreddit --until | sort)"
expect "save --"                         "$(printf '%s\n' --aliases --channel --csv-columns --help --input-format --max-expanded --reply-rule --report --since --strict --subreddit --until | sort)"
expect "activity forum.log --b"          "--by"
expect "activity forum.log --by w"       "week"
expect "stats --aliases logs/"           "$(printf '%s\n' logs/a.log logs/b.wrp)"
expect "stats --since 2024-01-01 logs/"  "$(printf '%s\n' logs/a.log logs/b.wrp)"
expect "stats forum.log --max"           "--max-expanded"
expect "stats --max-expanded 100 logs/"  "$(printf '%s\n' logs/a.log logs/b.wrp)"
expect "stats --input-format c"          "$(printf '%s\n' chat csv)"
expect "ids forum.log --format j"        "json"
expect "stats --input-format csv logs/"  "$(printf '%s\n' logs/a.log logs/b.wrp)"
expect "warriors forum.log --format "    "$(printf '%s\n' csv json tsv)"
expect "battle forum.log --format j"     "json"
expect "battle forum.log --html rand"    "randoms.txt"
expect "battle forum.log --m"            "$(printf '%s\n' --max-expanded --max-turns | sort)"
expect "battle forum.log --l"            "--lang"
expect "tournament forum.log --l"        "--lang"
expect "battle forum.log --lang "        "$(printf '%s\n' en ja)"
expect "tournament forum.log --lang e"   "en"
expect "tournament --lang en logs/"      "$(printf '%s\n' logs/a.log logs/b.wrp)"
expect "battle forum.log --s"            "$(printf '%s\n' --seed --since --sjis --strict --subreddit | sort)"
expect "stats --input-format p"          "pipermail"
expect "stats --input-format w"          "whatsapp"
expect "stats chat.txt --reply-rule n"   "none"
expect "stats --input-format t"          "telegram"
expect "stats --input-format r"          "reddit"
expect "ids --channel general logs/"     "$(printf '%s\n' logs/a.log logs/b.wrp)"
expect "stats forum.log --report logs/"  "$(printf '%s\n' logs/a.log logs/b.wrp)"
expect "stats logs/"                     "$(printf '%s\n' logs/a.log logs/b.wrp)"
expect "stats forum.log "                "$(printf '%s\n' forum.log logs randoms.txt veldramor-cli | sort)"
expect "stats forum.log logs/"           "$(printf '%s\n' logs/a.log logs/b.wrp)"
expect "save forum.log logs/b"           "logs/b.wrp"
expect "save forum.log out.wrp "         "$(printf '%s\n' forum.log logs randoms.txt veldramor-cli | sort)"
expect "targets forum.log "              "$ids"
expect "targets forum.log ${first:0:5}"  "$(grep "^${first:0:5}" <<<"$ids")"
expect "battle forum.log --a "           "$ids"
expect "battle forum.log --seed 3 --b $first,${second:0:4}" \
    "$(grep "^${second:0:4}" <<<"$ids" | sed "s/^/$first,/")"
expect "battle forum.log --randoms rand" "randoms.txt"
expect "battle forum.log --seed "        ""
expect "battle missing.log --a "         ""
expect "graph forum.log --f"             "--format"
expect "graph forum.log --format "       "$(printf '%s\n' dot png svg)"
expect "graph forum.log --top 3 -o logs/" "$(printf '%s\n' logs/a.log logs/b.wrp)"
expect "graph forum.log --top "          ""
expect "graph forum.log -o out.svg "     "$(printf '%s\n' forum.log logs randoms.txt veldramor-cli | sort)"
expect "tournament forum.log --b "       "$ids"
expect "tournament forum.log --format "  "$(printf '%s\n' csv json tsv)"
expect "tournament forum.log --battles " ""
expect "tournament forum.log --t"        "--threads"
expect "unknown "                        ""

# Whatever the program prints: only words of the ID form are offered, and none is run. (The
# program itself refuses such IDs in its files; the completion does not count on that.) A stub
# stands in for the program as typed on the line.
cat >"$work/fake-cli" <<'STUB'
#!/bin/sh
printf 'ID\tハンドル\n$(:>pwn)\tx\n`:>pwn2`\ty\nAAA00001;:>pwn3\tz\nAAA00001\tw\n'
STUB
chmod +x "$work/fake-cli"
prog=$work/fake-cli
expect "battle forum.log --a "           "AAA00001"
expect "targets forum.log "              "AAA00001"
for f in pwn pwn2 pwn3; do
    if [[ -e $f ]]; then
        echo "FAIL: a word from the program's output was run as a command ($f)"
        failures=$((failures + 1))
    fi
done

((failures == 0)) && echo "all completion cases pass"
exit $((failures > 0))
