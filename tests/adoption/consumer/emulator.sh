#!/bin/sh
# Stands in for a cross-compiling emulator: notes each command line, runs it.
log=$1
shift
echo "$*" >> "$log"
exec "$@"
