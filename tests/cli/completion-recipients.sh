#!/usr/bin/env bash
# The bash completion offers the key list's names and e-mail addresses after --to and
# keys delete, from the key folder the line names, and the new options.
#
# Usage: completion-recipients.sh PROGRAM COMPLETION-FILE
set -u
program=$1
completion=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}

printf 'correct horse\n' >"$dir/password"
for who in "Alice:alice@example.org" "Bob Smith:bob@example.org"; do
  name=${who%%:*} email=${who#*:}
  "$program" --home "$dir/$email" keys create --name "$name" --email "$email" \
    --password-file "$dir/password" 2>/dev/null || fail "keys create $name"
  "$program" --home "$dir/$email" keys export "$dir/$email.pkey" 2>/dev/null || fail "keys export $name"
  "$program" --home "$dir/keys" keys add "$dir/$email.pkey" 2>/dev/null || fail "keys add $name"
done
mkdir "$dir/empty"

source /usr/share/bash-completion/bash_completion || fail "bash-completion is not installed"
source "$completion" || fail "$completion does not load"

# Completes the last word of a line given as bash splits it (where @ breaks words, as a
# separate @); prints the answers, each followed by |.
answers() {
  COMP_WORDS=("$program" "$@")
  COMP_CWORD=$#
  COMP_LINE="$program $*"
  COMP_LINE=${COMP_LINE// @/@}
  COMP_LINE=${COMP_LINE//@ /@}
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _lanternwick_cli "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  ((${#COMPREPLY[@]} == 0)) || printf '%s|' "${COMPREPLY[@]}"
}

failed=0
check() {
  local expected=$1
  shift
  local got
  got=$(answers "$@")
  if [[ $got != "$expected" ]]; then
    echo "FAILED: '$*' completes to '$got', expected '$expected'"
    failed=1
  fi
}

keys=$dir/keys
check "Alice|alice@example.org|Bob Smith|bob@example.org|" --home "$keys" hide p.jpg --to ""
check "Alice|" --home "$keys" hide p.jpg --to A
check "alice@example.org|" --home "$keys" hide --to al
# bash-completion leaves @ inside words; with hostcomplete on, readline breaks words at @ and
# replaces only the last @ and what follows it.
check "alice@example.org|" --home "$keys" hide --to alice@ex
shopt -s hostcomplete
check "@example.org|" --home "$keys" hide --to alice @ ex
check "@example.org|" --home "$keys" hide --to alice @
shopt -u hostcomplete
check "Bob Smith|" --home "$keys" keys delete Bo
check "Bob Smith|" --home "$keys" keys delete '"Bob'
check "Bob Smith|" --home "$keys" keys delete 'Bob\ S'
check "" --home "$dir/empty" keys delete ""
check "--help|" --home "$keys" keys delete -
check "--replace|" hide p.jpg --rep
check "--force|" show p.jpg --f
check "--force|" keys export --f
LANTERNWICK_HOME=$keys check "bob@example.org|" keys delete bo

((failed == 0)) || exit 1
echo "passed"
