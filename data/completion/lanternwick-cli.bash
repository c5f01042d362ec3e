# bash completion for lanternwick-cli: subcommands, their options, recipients of the key list,
# and file names elsewhere.

# The names and e-mail addresses of the key list (as keys list prints them, in the key folder
# the command line names) that begin with the word being completed.
_lanternwick_cli_recipients()
{
    local -a home=()
    local i
    for ((i = 1; i < cword - 1; i++)); do
        if [[ ${words[i]} == --home ]]; then
            local folder=${words[i + 1]}
            __expand_tilde_by_ref folder
            home=(--home "$folder")
        fi
    done
    # What was typed, without an opening quote or backslashes; readline quotes the answers.
    local typed=${cur#[\"\']}
    typed=${typed//\\/}
    local number name email rest choice
    COMPREPLY=()
    while IFS=$'\t' read -r number name email rest; do
        for choice in "$name" "$email"; do
            [[ -n $choice && $choice == "$typed"* ]] && COMPREPLY+=("$choice")
        done
    done < <("${words[0]}" "${home[@]}" keys list 2>/dev/null)
    # Where @ breaks words (shopt -s hostcomplete), readline replaces only the word's last @
    # and what follows it.
    if [[ $COMP_WORDBREAKS == *@* && $typed == *@* ]]; then
        local before=${typed%"@${typed##*@}"}
        for i in "${!COMPREPLY[@]}"; do
            COMPREPLY[i]=${COMPREPLY[i]#"$before"}
        done
    fi
    compopt -o filenames 2>/dev/null
}

_lanternwick_cli()
{
    local cur prev words cword
    _init_completion || return
    # Where @ breaks words (shopt -s hostcomplete), an e-mail address being typed comes as
    # alice, @, ex. The line up to the cursor tells the whole word, and so the word before it.
    local typed=${COMP_LINE:0:COMP_POINT}
    typed=${typed##*[[:blank:]]}
    if [[ $typed == *@* && $typed != "$cur" ]]; then
        local first=$cword joined=$cur
        while ((first > 1)) && [[ $joined != "$typed" ]]; do
            ((first--))
            joined=${words[first]}$joined
        done
        if [[ $joined == "$typed" ]]; then
            cur=$typed
            prev=${words[first - 1]}
            cword=$first
        fi
    fi

    case $prev in
        --home)
            _filedir -d
            return
            ;;
        --to)
            _lanternwick_cli_recipients
            return
            ;;
        --password-fd | --name | --email | -m | --message)
            return
            ;;
        -o | --output | -f | --message-file | --password-file)
            _filedir
            return
            ;;
    esac

    # The first words that are not options (or --home's value) name the command.
    local i command="" sub=""
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --home) ((i++)) ;;
            -*) ;;
            *)
                if [[ -z $command ]]; then
                    command=${words[i]}
                elif [[ $command == keys && -z $sub ]]; then
                    sub=${words[i]}
                fi
                ;;
        esac
    done

    local options
    case $command in
        "")
            COMPREPLY=($(compgen -W 'hide show info keys --home --help --version' -- "$cur"))
            return
            ;;
        hide) options='-o --output -m --message -f --message-file --raw --to --replace --force --password-file --password-fd --help' ;;
        show) options='-o --output --force --raw --private --password-file --password-fd --help' ;;
        info) options='--help' ;;
        keys)
            case $sub in
                "")
                    COMPREPLY=($(compgen -W 'list add delete create export --help' -- "$cur"))
                    return
                    ;;
                create) options='--name --email --replace --password-file --password-fd --help' ;;
                add)
                    [[ $cur == -* ]] || { _filedir pkey; return; }
                    options='--help'
                    ;;
                delete)
                    [[ $cur == -* ]] || { _lanternwick_cli_recipients; return; }
                    options='--help'
                    ;;
                export) options='--force --help' ;;
                *) options='--help' ;;
            esac
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ $command == hide || $command == show || $command == info ]]; then
        _filedir '@(jpg|jpeg|JPG|JPEG)'
    else
        _filedir
    fi
} && complete -F _lanternwick_cli lanternwick-cli
