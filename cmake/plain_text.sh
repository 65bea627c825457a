#!/bin/sh
# Writes a Markdown page as the zip's plain text: ASCII (each other character as its nearest ASCII
# form, × as x), with CR LF line ends, as Windows' text editors show it.
set -eu
LC_ALL=C.UTF-8 iconv -f UTF-8 -t ASCII//TRANSLIT "$1" | sed 's/$/\r/' >"$2"
