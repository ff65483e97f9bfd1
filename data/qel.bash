# bash completion for qel                                  -*- shell-script -*-
# The options come from the program's own --help, so a new option completes
# without a change here: "--name=a|b" completes its words, "=FILE" files,
# "=FILE.bmp" BMP files; a letter followed by a word in capitals (-c COLOUR)
# takes the next word. The options end at the first picture or at "--";
# pictures are the files with the extensions the viewer lists, and folders.

_qel_help_options() {
    "$1" --help 2>/dev/null | sed -nE 's/^  (-[[:alpha:]]) ([A-Z]+) .*/\1 \2/p; t; s/^  (-[^ ]*).*/\1/p'
}

# Every letter of each extension in either case, so that IMG.Jpg matches too.
_qel_any_case() {
    local ext pattern= i c
    for ext in "$@"; do
        [ -z "$pattern" ] || pattern+='|'
        for ((i = 0; i < ${#ext}; i++)); do
            c=${ext:i:1}
            pattern+="[${c,}${c^}]"
        done
    done
    printf '%s' "$pattern"
}

_qel() {
    local cur prev words cword split
    _init_completion -s || return

    local program=${words[0]} line i
    local -a options=() valued=()
    while IFS= read -r line; do
        case $line in
        *' '*) # -c COLOUR
            options+=("${line%% *}")
            valued+=("${line%% *}")
            ;;
        *) options+=("$line") ;;
        esac
    done < <(_qel_help_options "$program")

    # Past a picture or "--" every word is a picture.
    local in_options=1
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            in_options=0
            break
        elif [[ ${words[i]} != -* ]]; then
            local before=${words[i - 1]} v taken=0
            for v in "${valued[@]}"; do [[ $before == "$v" ]] && taken=1; done
            if [ $taken -eq 0 ]; then
                in_options=0
                break
            fi
        fi
    done

    if [ $in_options -eq 1 ]; then
        local v
        for v in "${valued[@]}"; do
            [[ $prev == "$v" && $split != true ]] && return # a value of its own: nothing to offer
        done
        if [[ $split == true ]]; then
            local o value=
            for o in "${options[@]}"; do
                [[ $o == "$prev="* ]] && value=${o#*=}
            done
            case $value in
            *'|'*) COMPREPLY=($(compgen -W "${value//|/ }" -- "$cur")) ;;
            FILE.*) _filedir "$(_qel_any_case "${value#FILE.}")" ;;
            FILE) _filedir ;;
            esac
            return
        fi
        if [[ $cur == -* ]]; then
            local -a offer=()
            for line in "${options[@]}"; do
                [[ $line == *=* ]] && offer+=("${line%%=*}=") || offer+=("$line")
            done
            COMPREPLY=($(compgen -W "${offer[*]}" -- "$cur"))
            [[ ${COMPREPLY-} == *= ]] && compopt -o nospace 2>/dev/null
            return
        fi
    fi
    _filedir "$(_qel_any_case jpg jpeg png bmp gif webp tif tiff avif heic heif jxl)"
} &&
    complete -F _qel qel

# ex: filetype=sh
