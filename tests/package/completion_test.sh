#!/usr/bin/env bash
# The bash completion offers the options qel --help lists, the words or files
# an option's value takes, and pictures and folders for the rest, in the way
# bash calls it: COMP_WORDS split at blanks and "=".
#   completion_test.sh QEL COMPLETION
set -euo pipefail
qel=$(realpath "$1") completion=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "completion_test: $*" >&2
    exit 1
}
mkdir -p "$scratch/bin" "$scratch/here/sub" "$scratch/here/sub.jpg.d"
ln -s "$qel" "$scratch/bin/qel"
cd "$scratch/here"
touch a.jpg B.PNG c.Tiff d.Jxl e.webp.txt notes.txt out.BMP sub/f.heic sub/g.txt

# The replies to a command line, sorted, one line; "|" stands for the cursor
# at the end.
complete_line() {
    PATH="$scratch/bin:$PATH" bash --norc --noprofile -c '
        source /usr/share/bash-completion/bash_completion
        source "$1"
        line=$2
        read -ra COMP_WORDS <<<"${line//=/ = }"
        [[ $line == *" " ]] && COMP_WORDS+=("")
        COMP_LINE=$line COMP_POINT=${#line} COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        _qel qel "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}" | sort | paste -sd " "' _ "$completion" "$1"
}

# Every option of --help, found here by its own reading: a value after "="
# leaves the "=" for the value to follow.
options=$("$qel" --help | sed -nE 's/^  (-[^ =]*)(=?).*/\1\2/p' | sort | paste -sd " ")
[[ $options == *--help* && $options == *-c* ]] || fail "qel --help lists: $options"
pictures="B.PNG a.jpg c.Tiff d.Jxl out.BMP sub sub.jpg.d"
while IFS='|' read -r line want; do
    got=$(complete_line "$line")
    [ "$got" = "$want" ] || fail "\"$line\" completes to \"$got\", not \"$want\""
done <<EOT
qel -|$options
qel --ba|--backend=
qel --backend=|headless sdl
qel --backend=h|headless
qel --dump-buffer=|out.BMP sub sub.jpg.d
qel --script=|B.PNG a.jpg c.Tiff d.Jxl e.webp.txt notes.txt out.BMP sub sub.jpg.d
qel --max-megapixels=|
qel -c |
qel -g 1.5 -c |
qel -c 10 |$pictures
qel -c 10 --he|--help
qel -r -s |$pictures
qel sub/|sub/f.heic
qel a.jpg |$pictures
qel a.jpg --he|
qel -- --he|
qel -- |$pictures
EOT
echo "completes $(wc -w <<<"$options") options, their values and pictures"
