# bash completion for marlek                               -*- shell-script -*-
# Installed into bash-completion's completionsdir, which loads it the first
# time marlek's arguments are completed.

# The long option among a command's options that word names, as getopt_long
# takes an unambiguous beginning ("--fo" for "--format"); word itself when
# none or more than one begins so.
_marlek_long_option()
{
    local word=$1 option found=""
    shift
    [[ $word == --?* ]] || { printf '%s' "$word"; return; }
    for option; do
        option=${option%=}
        if [[ $option == "$word" ]]; then
            printf '%s' "$option"
            return
        fi
        if [[ $option == "$word"* ]]; then
            [[ -n $found ]] && { printf '%s' "$word"; return; }
            found=$option
        fi
    done
    printf '%s' "${found:-$word}"
}

_marlek()
{
    local cur prev words cword split
    _init_completion -s || return

    local commands="add report export check delete merge-file merge import start stop status run sync help"

    # The command: the first word after the program's own options (-C DIR,
    # -CDIR, --help, --version, a "--" that ends them).
    local i command="" at=0
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            -C) ((i++)) ;;
            --)
                ((i + 1 < cword)) && { command=${words[i + 1]}; at=$((i + 1)); }
                break
                ;;
            -*) ;;
            *)
                command=${words[i]}
                at=$i
                break
                ;;
        esac
    done

    if [[ -z $command ]]; then
        case $prev in
            -C)
                _filedir -d
                return
                ;;
        esac
        case $cur in
            -C?*)
                # -CDIR: the directory glued to the option.
                local IFS=$'\n'
                COMPREPLY=($(compgen -d -P -C -- "${cur#-C}"))
                compopt -o filenames -o nospace 2>/dev/null
                ;;
            -*) COMPREPLY=($(compgen -W "-C --help --version" -- "$cur")) ;;
            *) COMPREPLY=($(compgen -W "$commands" -- "$cur")) ;;
        esac
        return
    fi

    # Options stop at a "--" after the command; getopt_long takes them
    # before and after the operands alike, but for run's, which stop at its
    # COMMAND: from there on the line is that command's.
    local options_end=false
    for ((i = at + 1; i < cword; i++)); do
        [[ ${words[i]} == -- ]] && options_end=true
    done
    # The command's own completion takes over, as for sudo's (its compopt,
    # like ours below, says nothing when none is running).
    if [[ $command == run ]]; then
        local start=""
        for ((i = at + 1; i < cword; i++)); do
            case ${words[i]} in
                --id) ((i++)) ;;
                --)
                    start=$((i + 1))
                    break
                    ;;
                -*) ;;
                *)
                    start=$i
                    break
                    ;;
            esac
        done
        if [[ -n $start ]]; then
            _command_offset "$start" 2>/dev/null
            return
        fi
    fi

    local options="" value=""
    case $command in
        add) options="--at= --help" ;;
        report) options="--by= --month-starts= --from= --to= --format= --total --chart --color= --help" ;;
        export) options="--format= --from= --to= --account= --against= --help" ;;
        check) options="--limit= --warn= --month-starts= --remaining= --help" ;;
        delete) options="--last --at= --time= --from= --to= --dry-run --help" ;;
        merge-file) options="--help" ;;
        merge) options="--base= --dry-run --remove --help" ;;
        import) options="--format= --dry-run --help" ;;
        start) options="--id= --at= --help" ;;
        stop) options="--id= --at= --seconds= --help" ;;
        status) options="--format= --limit= --warn= --month-starts= --help" ;;
        run) options="--id= --help" ;;
        sync) options="--off --compact --help" ;;
        help) options="--help" ;;
        *) return ;;
    esac

    # The options whose value may be the next word: all that take one but
    # --color, whose value comes only after "=".
    local takes_value=" ${options//--color= /} "
    # The value of an option, as the next word or after "=".
    value=$(_marlek_long_option "$prev" $options)
    if ! $options_end && [[ $prev == --* ]] && { $split || [[ $takes_value == *" $value= "* ]]; }; then
        case $command:$value in
            report:--by) COMPREPLY=($(compgen -W "year month day" -- "$cur")) ;;
            report:--format) COMPREPLY=($(compgen -W "text csv json" -- "$cur")) ;;
            check:--remaining) COMPREPLY=($(compgen -W "seconds minutes amount" -- "$cur")) ;;
            report:--color) COMPREPLY=($(compgen -W "auto always never" -- "$cur")) ;;
            export:--format) COMPREPLY=($(compgen -W "csv json journal timeclock" -- "$cur")) ;;
            import:--format) COMPREPLY=($(compgen -W "timewarrior timeclock csv json" -- "$cur")) ;;
            status:--format) COMPREPLY=($(compgen -W "text json" -- "$cur")) ;;
            merge:--base) _filedir ;;
            *:--from | *:--to)
                # A date: today's as a start.
                COMPREPLY=($(compgen -W "$(date +%Y-%m-%d)" -- "$cur"))
                ;;
            *) ;; # --at, --time, --account, --against, --id, --seconds, --limit, --warn, --month-starts: free text
        esac
        return
    fi

    if ! $options_end && [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace 2>/dev/null
        return
    fi

    # The operands.
    local operands=0
    for ((i = at + 1; i < cword; i++)); do
        case ${words[i]} in
            --) ;;
            -*) [[ $takes_value == *" $(_marlek_long_option "${words[i]}" $options)= "* && ${words[i]} != *=* ]] && ((i++)) ;;
            *) ((operands++)) ;;
        esac
    done
    case $command in
        help) ((operands == 0)) && COMPREPLY=($(compgen -W "$commands" -- "$cur")) ;;
        merge-file) ((operands < 4)) && _filedir ;;
        merge) _filedir ;;
        import) ((operands == 0)) && _filedir ;;
        run) COMPREPLY=($(compgen -c -- "$cur")) ;;
        sync) ((operands == 0)) && _filedir -d ;;
        *) ;; # add's DURATION; report, export, check, delete, start, stop and status take none
    esac
} &&
    complete -F _marlek marlek

# ex: filetype=sh
