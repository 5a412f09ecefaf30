#!/usr/bin/env bash
# The bash completion: it loads in a plain bash, completes each program's
# arguments by position, and offers vantsim exactly the options its --help
# lists (in all three modes), so the two cannot drift apart.
#
#   completion_test.sh COMPLETION_FILE VANTSIM
set -u
completion=$1
vantsim=$(realpath "$2")
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

source "$completion" || { echo "FAIL: $completion does not load" >&2; exit 1; }
for program in vantsw veldt vantsim; do
  complete -p "$program" >/dev/null 2>&1 || fail "no completion for $program"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch a.vtm B.VTM notes.txt fw.vld image.VLD link.stp
mkdir sub
export VANT_SERIAL_PORTS=/tmp/vant-test-pty:/tmp/vant-other-pty

# Completes the words given, the last one being under the cursor; prints
# the offers sorted, one line.
offers() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "_$1"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

# Offers that must be there (+) or must not (-), as "WORDS|+a +b -c".
cases=(
  "vantsw --fetch ''|+a.vtm +B.VTM +sub -notes.txt -fw.vld"
  "vantsw --setup ''|+link.stp +sub -a.vtm"
  "vantsw --export a.vtm ''|+notes.txt +a.vtm"
  "vantsw --import notes.txt ''|+a.vtm -notes.txt"
  "vantsw --setup link.stp --send ''|+B.VTM -link.stp"
  "vantsw --ver|+--verify +--version -a.vtm"
  "vantsw fr ''|-a.vtm -notes.txt"
  "veldt ''|+fw.vld +image.VLD +sub -a.vtm"
  "veldt fw.vld ''|+/tmp/vant-test-pty +/tmp/vant-other-pty -notes.txt"
  "veldt -V fw.vld -S /tmp/vant-t|+/tmp/vant-test-pty -/tmp/vant-other-pty"
  "veldt fw.vld /dev/ttyUSB0 ''|-fw.vld -/tmp/vant-test-pty"
  "veldt -Ffw|+-Ffw.vld"
  "veldt --v|+--version"
  "vantsim --protocol ''|+symax +gateway +rtu +ascii +tcp"
  "vantsim --vtm = ''|+a.vtm +B.VTM -fw.vld"
  "vantsim --check c|+crc -bcc"
  "vantsim --loader --expect ''|+fw.vld -a.vtm"
  "vantsim --instant --lo|+--log ---loader"
)
for c in "${cases[@]}"; do
  eval "words=(${c%%|*})"
  got=" $(offers "${words[@]}") "
  for want in ${c#*|}; do
    case $want in
      +*) [[ $got == *" ${want#+} "* ]] || fail "${c%%|*}: no ${want#+} in [$got]" ;;
      -*) [[ $got != *" ${want#-} "* ]] || fail "${c%%|*}: unexpected ${want#-} in [$got]" ;;
    esac
  done
done

# Every option of the help, and nothing else.
help_options() {
  "$vantsim" "$@" --help | grep -o -- '--[a-z][a-z0-9-]*' | grep -vx -- '--loader\|--echo' | sort -u
}
check_options() {
  local mode=$1 completed listed
  shift
  completed=$(offers vantsim "$@" --); listed=$(help_options "$@" | tr '\n' ' ' | sed 's/ $//')
  completed=$(tr ' ' '\n' <<<"$completed" | grep -vx -- '--loader\|--echo' | tr '\n' ' ' | sed 's/ $//')
  [ "$completed" = "$listed" ] || fail "vantsim $mode options: completion [$completed], help [$listed]"
}
check_options simulator
check_options loader --loader
check_options echo --echo
[[ " $(offers vantsim --) " == *" --loader "* ]] || fail "vantsim: --loader not offered first"

if [ $failures -ne 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "completion: all cases pass"
