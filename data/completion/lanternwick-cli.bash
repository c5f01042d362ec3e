# bash completion for lanternwick-cli: subcommands, their options, and file names elsewhere.
_lanternwick_cli()
{
    local cur prev words cword
    _init_completion || return

    case $prev in
        --home)
            _filedir -d
            return
            ;;
        --password-fd | --name | --email | --to | -m | --message)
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
        hide) options='-o --output -m --message -f --message-file --raw --to --password-file --password-fd --help' ;;
        show) options='-o --output --raw --private --password-file --password-fd --help' ;;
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
