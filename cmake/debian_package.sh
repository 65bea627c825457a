#!/bin/sh
# sh cmake/debian_package.sh SOURCE DIRECTORY
#
# The Debian package of the tree SOURCE, built as a distribution builds it (dpkg-buildpackage
# -us -uc -b, debian/), in a copy of the tree in DIRECTORY, so that the package and its
# .buildinfo and .changes land in DIRECTORY rather than beside SOURCE:
# DIRECTORY/zarnapp_<version>_<architecture>.deb. The copy leaves out git's files and the build
# directories (build*/, and debhelper's own). Under umask 022, so that the modes are the same
# whatever the builder's.
set -e
source=$(cd "$1" && pwd)
mkdir -p "$2"
directory=$(cd "$2" && pwd)
copy="$directory/zarnapp-source"
rm -rf "$copy"
mkdir "$copy"
(cd "$source" && tar -c --exclude-vcs --anchored --exclude='./build*' --exclude='./obj-*' \
    --exclude=./debian/zarnapp --exclude=./debian/.debhelper --exclude=./debian/tmp .) | tar -x -C "$copy"
umask 022
cd "$copy"
exec dpkg-buildpackage -us -uc -b
