#!/usr/bin/env bash
# man_pages.sh GROFF TAVRIM PACKER PAGE...: every page formats with no warning under
# groff -man -ww, and each option that a program's help text shows, and each of
# packer's commands, has an entry in that program's page.
set -uo pipefail
groff=$1 tavrim=$2 packer=$3
shift 3
failed=0
for page in "$@"; do
  warnings=$("$groff" -man -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "$page: groff warns:"
    echo "$warnings"
    failed=1
  fi
done
# Options of a help text: "-x", "--name" and "--name=" at the start of a word (or after "[").
options() {
  grep -oE '(^|[[:space:][])--?[a-z0-9][a-z0-9-]*=?' | sed -E 's/^[[:space:][]+//; s/=$//' | sort -u
}
check_page() {
  local program=$1 help=$2 page
  page=$(printf '%s\n' "${@:3}" | grep "/$program.1\$")
  while read -r option; do
    # The page writes each hyphen as \-.
    if ! grep -qF -- "${option//-/\\-}" "$page"; then
      echo "$page: no entry for $option of $program's help"
      failed=1
    fi
  done < <(options <<<"$help")
}
check_page tavrim "$("$tavrim" 2>&1)" "$@"
check_page packer "$("$packer" --help 2>&1)" "$@"
# Each command of packer's usage lines ("packer c4 FILE...") has an entry of its own:
# a tagged paragraph that starts with the command's name.
page=$(printf '%s\n' "$@" | grep '/packer.1$')
while read -r command; do
  if ! grep -qE "^\.BI? \"?$command( |\"|\$)" "$page"; then
    echo "$page: no entry for the command $command of packer's help"
    failed=1
  fi
done < <("$packer" --help 2>&1 | sed -nE 's/^(Usage:)? +packer +([a-z][a-z0-9]*) +(-|[A-Z]).*/\2/p' | sort -u)
exit $failed
