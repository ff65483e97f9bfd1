#!/usr/bin/env bash
# qel --help and the man page list the same options, and groff reads the page
# without a warning.
#   manpage_test.sh QEL MANPAGE
set -euo pipefail
qel=$1 page=$2
fail() {
    echo "manpage_test: $*" >&2
    exit 1
}

warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed: $warnings"
[ -z "$warnings" ] || fail "groff warns: $warnings"

# An option line of --help starts with two blanks and a dash; the option's
# name ends at "=" or a blank (-c COLOUR, --script=FILE).
help=$("$qel" --help | sed -nE 's/^  (-[^ =]*).*/\1/p' | sort)
# In the man page an option is the first word of the line after .TP in the
# OPTIONS and LONG OPTIONS sections, written with \- for each dash.
page=$(awk '/^\.SH / { on = ($0 ~ /^\.SH "?(LONG )?OPTIONS"?$/) }
            on && tp && /^\.B/ { print $2 }
            { tp = /^\.TP/ }' "$page" | sed -E 's/\\-/-/g; s/[= ].*//' | sort)
[ -n "$help" ] || fail "qel --help lists no option"
if [ "$help" != "$page" ]; then
    echo "manpage_test: qel --help and the man page list different options" >&2
    diff <(echo "$help") <(echo "$page") | sed -nE 's/^< /  only in --help (add it to data\/qel.1.in): /p;
                                                  s/^> /  only in the man page: /p' >&2
    exit 1
fi
echo "options in both: $(echo $help)"
