#!/bin/sh
# The strip CPack runs on the programs of the Debian package: it also drops the sections that
# Debian's own packaging removes (the compiler's .comment and the .note section), as lintian
# expects of a package.
exec strip --remove-section=.comment --remove-section=.note "$@"
