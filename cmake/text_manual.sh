#!/bin/sh
# Lays out the manual page as the zip's plain text: ASCII, left-aligned and unhyphenated, its
# tables laid out by tbl, with CR LF line ends, as Windows' text editors show it. The few
# characters the ASCII device lacks are spelt out; any other that groff cannot show fails the
# build rather than vanish from the text.
set -eu
page=$1
text=$2
settings=$text.settings
warnings=$text.warnings
{
    printf '.ad l\n'
    printf '.char \\[%s] e-acute\n' "'e"
    printf '.char \\(ss sharp-s\n'
} >"$settings"
GROFF_NO_SGR=1 groff -t -man -Tascii -rHY=0 -P-c -P-b -P-u "$settings" "$page" 2>"$warnings" | sed 's/$/\r/' >"$text"
rm -f "$settings"
# tbl's page warning means nothing where the page is one long page, as here.
grep -v 'table text block will not fit on one page' "$warnings" >&2 || true
if grep -q "can't find special character" "$warnings"; then
    rm -f "$warnings" "$text"
    exit 1
fi
rm -f "$warnings"
