# bash completion for veldramor-cli                                  -*- shell-script -*-
#
# Completes the commands, each command's options, file names (every FILE of FILE...), and member
# IDs (targets ID, battle and tournament --a/--b ID,ID...) of the first file named on the line.
# The IDs come from "veldramor-cli warriors FILE"; only words of the ID form (three capitals,
# five digits) are offered, and nothing read from a file is ever evaluated.

# Prints the IDs of the file $1 that start with $2, one a line. Quiet for a file that is missing,
# unreadable or large (its analysis would keep the shell waiting).
_veldramor_cli_ids() {
    local program=$1 file=$2 prefix=$3 size id _
    [[ -f $file && -r $file ]] || return 0
    size=$(stat -c %s -- "$file" 2>/dev/null) || return 0
    ((size <= 16 * 1024 * 1024)) || return 0
    # A name starting with "-" must not read as an option.
    [[ $file == /* ]] || file=./$file
    while IFS=$'\t' read -r id _; do
        if [[ $id =~ ^[A-Z]{3}[0-9]{5}$ && $id == "$prefix"* ]]; then
            printf '%s\n' "$id"
        fi
    done < <("$program" warriors "$file" 2>/dev/null)
}

# A word as typed, with a leading ~/ and simple quoting undone (no expansion of anything else).
_veldramor_cli_path() {
    local word=$1
    if [[ $word == \'*\' || $word == \"*\" ]]; then
        word=${word:1:${#word}-2}
    else
        word=${word//\\/}
    fi
    [[ $word == "~/"* ]] && word=$HOME/${word#"~/"}
    printf '%s' "$word"
}

_veldramor_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    # The program as typed (a build's own copy), else the installed one.
    local program
    program=$(_veldramor_cli_path "${COMP_WORDS[0]}")
    if [[ $program != */* ]] || [[ ! -x $program ]]; then
        program=veldramor-cli
    fi

    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W 'stats warriors targets save battle graph ids tournament activity help --help' -- "$cur")
        return 0
    fi

    local command=${COMP_WORDS[1]} options
    case $command in
        stats | warriors | targets | ids) options='--sjis --format' ;;
        save) options='' ;;
        battle) options='--a --b --seed --randoms --max-turns --lang --sjis --format --timeline --html' ;;
        graph) options='--min-comments --top --format -o' ;;
        tournament) options='--a --b --battles --seed --threads --max-turns --lang --format --sjis' ;;
        activity) options='--by --top --sjis --format' ;;
        *) return 0 ;;
    esac
    # The import options every command takes.
    options+=' --input-format --csv-columns --max-expanded --strict --report --reply-rule --channel --since --until --aliases --help'

    # The words that are neither options nor option values: FILE, then ID (targets) or OUT (save).
    local -a positional=()
    local i word
    for ((i = 2; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            --a | --b | --seed | --randoms | --max-turns | --min-comments | --top | --format | -o | \
                --input-format | --csv-columns | --max-expanded | --channel | --battles | --threads | --timeline | \
                --html | --report | --reply-rule | --lang | --since | --until | --aliases | --by)
                ((i++))
                ;;
            -*) ;;
            *) positional+=("$word") ;;
        esac
    done
    local file=
    ((${#positional[@]})) && file=$(_veldramor_cli_path "${positional[0]}")

    case $prev in
        --input-format)
            mapfile -t COMPREPLY < <(compgen -W 'log mbox pipermail chat dat csv whatsapp line telegram slack' -- "$cur")
            return 0
            ;;
        --reply-rule)
            mapfile -t COMPREPLY < <(compgen -W 'links adjacent adjacent:5 none' -- "$cur")
            return 0
            ;;
        --by)
            mapfile -t COMPREPLY < <(compgen -W 'day week month' -- "$cur")
            return 0
            ;;
        --since | --until) return 0 ;;
        --report | --aliases)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return 0
            ;;
        --format)
            # The graph's own formats come below.
            if [[ $command != graph ]]; then
                mapfile -t COMPREPLY < <(compgen -W 'tsv csv json' -- "$cur")
                return 0
            fi
            ;;
    esac

    if [[ $command == battle || $command == tournament ]]; then
        case $prev in
            --a | --b)
                # A comma-separated list: complete its last ID.
                local head= tail=$cur
                if [[ $cur == *,* ]]; then
                    head=${cur%,*},
                    tail=${cur##*,}
                fi
                local id
                while IFS= read -r id; do
                    COMPREPLY+=("$head$id")
                done < <(_veldramor_cli_ids "$program" "$file" "$tail")
                return 0
                ;;
            --randoms | --timeline | --html)
                compopt -o filenames 2>/dev/null
                mapfile -t COMPREPLY < <(compgen -f -- "$cur")
                return 0
                ;;
            --format)
                mapfile -t COMPREPLY < <(compgen -W 'tsv csv json' -- "$cur")
                return 0
                ;;
            --lang)
                mapfile -t COMPREPLY < <(compgen -W 'ja en' -- "$cur")
                return 0
                ;;
            --seed | --max-turns | --battles | --threads) return 0 ;;
        esac
    fi

    if [[ $command == graph ]]; then
        case $prev in
            --format)
                mapfile -t COMPREPLY < <(compgen -W 'dot svg png' -- "$cur")
                return 0
                ;;
            -o)
                compopt -o filenames 2>/dev/null
                mapfile -t COMPREPLY < <(compgen -f -- "$cur")
                return 0
                ;;
            --min-comments | --top) return 0 ;;
        esac
    fi

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return 0
    fi

    if [[ $command == targets && ${#positional[@]} -eq 1 ]]; then
        mapfile -t COMPREPLY < <(_veldramor_cli_ids "$program" "$file" "$cur")
        return 0
    fi
    # Every command takes several FILEs (save's OUT is a file name too); targets takes its ID
    # after the first.
    if [[ $command != targets || ${#positional[@]} -eq 0 ]]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
    return 0
}

complete -F _veldramor_cli veldramor-cli
