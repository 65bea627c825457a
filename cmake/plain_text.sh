#!/bin/sh
# sh cmake/plain_text.sh INPUT... OUTPUT
# Writes Markdown pages or texts, one after the other with an empty line between, as the zip's
# plain text: ASCII (each other
# character as its nearest ASCII form, × as x), with CR LF line ends, as Windows' text editors
# show it.
set -eu
for output; do :; done
count=0
for input; do
    count=$((count + 1))
    [ "$count" -eq $# ] || [ -r "$input" ] || { echo "plain_text.sh: cannot read $input" >&2; exit 1; }
done
count=0
for input; do
    count=$((count + 1))
    [ "$count" -eq $# ] && continue
    [ "$count" -eq 1 ] || echo
    cat "$input"
done | LC_ALL=C.UTF-8 iconv -f UTF-8 -t ASCII//TRANSLIT | sed 's/$/\r/' >"$output"
