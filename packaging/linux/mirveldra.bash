# Completion of mirveldra's commands, options and files for bash. It stands
# alone (no helper of the bash-completion package is needed), so that it also
# works when sourced by hand.

_mirveldra() {
    local actual=${COMP_WORDS[COMP_CWORD]}
    local anterior=${COMP_WORDS[COMP_CWORD-1]}
    local orden=${COMP_WORDS[1]:-}
    COMPREPLY=()

    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W 'to-tables to-document check show --help --version' -- "$actual")
        return 0
    fi

    # The value of an option.
    case $anterior in
        --workdir)
            mapfile -t COMPREPLY < <(compgen -d -- "$actual")
            return 0 ;;
        --reference)
            mapfile -t COMPREPLY < <(compgen -f -X '!*.[dD][bB][fF]' -- "$actual"; compgen -d -- "$actual")
            return 0 ;;
        --informe)
            mapfile -t COMPREPLY < <(compgen -f -- "$actual")
            return 0 ;;
        --frame)
            return 0 ;;
    esac

    local opciones
    case $orden in
        to-tables) opciones='--workdir --reference --frame --informe --help' ;;
        to-document) opciones='--workdir --informe --help' ;;
        check) opciones='--reference --frame --informe --help' ;;
        show) opciones='--help' ;;
        *) return 0 ;;
    esac
    if [[ $actual == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$opciones" -- "$actual")
        return 0
    fi
    # The document (an XML file) or, for show, a dBase table; folders to walk into.
    local patron='!*.[xX][mM][lL]'
    [ "$orden" = show ] && patron='!*.[dD][bB][fF]'
    mapfile -t COMPREPLY < <(compgen -f -X "$patron" -- "$actual"; compgen -d -- "$actual")
    return 0
}
complete -o filenames -F _mirveldra mirveldra
