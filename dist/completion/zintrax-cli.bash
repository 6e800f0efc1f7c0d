# bash completion for zintrax-cli: the commands, their options, and file names where a file goes.

_zintrax_cli()
{
    local cur prev words cword
    _init_completion -n = || return

    local commands="mkimage info project build ls extract edit convert run assistant --help --version"
    if ((cword == 1)); then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return
    fi

    local command=${words[1]} options=""
    case $command in
    mkimage)
        options="-o -V -q --add-to-list --keep-attributes --exclude-hidden --exclude-system --exclude-ext
                 -J --joliet --joliet-long -R --rock-ridge --keep-symlinks
                 --on-conflict=fail --on-conflict=skip --on-conflict=replace --on-error=abort --on-error=ignore" ;;
    build)
        options="-o -q --add-to-list --keep-attributes --exclude-hidden --exclude-system --exclude-ext
                 -J --joliet --joliet-long -R --rock-ridge --keep-symlinks
                 --on-error=abort --on-error=ignore" ;;
    project)
        if ((cword == 2)); then
            COMPREPLY=($(compgen -W "new show add rm mv rename label update stats --help" -- "$cur"))
            return
        fi
        options="--help --on-conflict=fail --on-conflict=skip --on-conflict=replace"
        case ${words[2]} in
        new) options+=" -V -t --contents" ;;
        add) options+=" --into --contents" ;;
        show) options="--help" ;;
        esac
        # Paths inside the disc cannot be completed from the disk.
        [[ $cur == /* && ${words[2]} =~ ^(rm|mv|rename|update|stats)$ ]] && return ;;
    assistant)
        if ((cword == 2)); then
            COMPREPLY=($(compgen -W "new show" -- "$cur"))
            return
        fi
        [[ ${words[2]} == new ]] && options="--type --drive --image --command --workdir --autorun --icon" ;;
    ls) options="-R" ;;
    extract) options="-d" ;;
    edit) options="--label --empty --replace" ;;
    convert) options="--in-place -q" ;;
    esac

    case $prev in
    -V | --label | --exclude-ext | --command | --drive | --empty | --into) return ;;
    --type)
        COMPREPLY=($(compgen -W "1 2 3 4" -- "$cur"))
        return ;;
    -d | --contents | --workdir)
        _filedir -d
        return ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    _filedir
}
complete -F _zintrax_cli zintrax-cli
