#!/usr/bin/env bash
# The installers under Wine, in a fresh prefix of their own
# (build/wineprefix-install, made anew for every run by tests/session/wine-session.sh):
#   tests/release/check-installer.sh RELEASE_DIR NEXT_DIR PROBE.exe
# RELEASE_DIR holds the release of version N, NEXT_DIR a signed release of
# version N+1 (tests/release/check-signed-release.sh), both with their zips unpacked
# into win32/ and win64/; PROBE is build/win64/tests/install_probe.exe (64-bit).
#
# The 64-bit installer is tried in full (64-bit Wine here runs 64-bit
# programs only): install; the program and its files where README.txt says;
# the Start-menu shortcut with its target, folder and icon; the Apps entry;
# the program starts and shows its window; N+1 over N leaves only N+1, N
# after N+1 and N+1 again are refused with their messages; removal leaves no
# file, folder, shortcut or registry value of the product. The 32-bit
# installer is installed, looked at and removed the same way, without
# starting its program.
#
# Where Wine records the Apps entry: Wine's installer writes a per-user
# product's entry under HKEY_LOCAL_MACHINE, in
# Software\Microsoft\Windows\CurrentVersion\Uninstall\{ProductCode} (the
# 32-bit package's under Software\Wow6432Node\...), and not under
# HKEY_CURRENT_USER as Windows does; it keeps the product's icon as
# ProductIcon under HKCU\Software\Microsoft\Installer\Products\<packed code>
# rather than as the entry's DisplayIcon. The values are tested there.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
release=$(cd "${1:?usage: check-installer.sh RELEASE_DIR NEXT_DIR PROBE.exe}" && pwd)
next=$(cd "${2:?}" && pwd)
probe=${3:?}

# Outside its session: a fresh prefix, without the 32-bit mode of the
# session that runs the tests, and a display of its own.
if [ -z "${BMI_INSTALLER_SESSION:-}" ]; then
  prefix=$root/build/wineprefix-install
  rm -rf "$prefix"
  exec env -u BMI_WINE32 -u BMI_WINE32_PREFIX -u BMI_KEEP_DISPLAY BMI_INSTALLER_SESSION=1 \
    WINEPREFIX="$prefix" "$root/tests/session/wine-session.sh" "$0" "$release" "$next" "$probe"
fi

wine=/usr/lib/wine/wine64
# No menu entries or file types on the Linux desktop of whoever runs this.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-};winemenubuilder.exe=d"
status=0
fail() { echo "FAIL $*"; status=1; }
ok() { echo "ok   $*"; }

winpath() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
unixpath() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
env_of() { "$wine" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
# A GUID as the installer's registry keys write it.
packed() {
  local g=${1//[\{\}-]/}
  local rev2='s/\(.\)\(.\)/\2\1/g'
  echo "$(rev <<<"${g:0:8}")$(rev <<<"${g:8:4}")$(rev <<<"${g:12:4}")$(sed "$rev2" <<<"${g:16:16}")"
}
product_code() { msiinfo export "$1" Property | sed -n 's/^ProductCode\t\(.*\)$/\1/p' | tr -d '\r'; }
version_of() { msiinfo export "$1" Property | sed -n 's/^ProductVersion\t\(.*\)$/\1/p' | tr -d '\r'; }
# The whole registry of the prefix, as text, one value a line under its key.
registry() {
  local out=$WINEPREFIX/drive_c/registry-export.reg root
  for root in HKEY_LOCAL_MACHINE HKEY_CURRENT_USER; do
    rm -f "$out"
    "$wine" regedit /E "C:\\registry-export.reg" "$root" >/dev/null 2>&1
    iconv -f UTF-16 -t UTF-8 "$out" | tr -d '\r'
  done
  rm -f "$out"
}
# One value of a key from registry's text: the key's section, then the value.
value_of() {
  KEY="[$2]" NAME="\"$3\"" awk '
    $0 == ENVIRON["KEY"] { inside = 1; next }
    /^\[/ { inside = 0 }
    inside && index($0, ENVIRON["NAME"] "=") == 1 { print substr($0, length(ENVIRON["NAME"]) + 2); exit }' <<<"$1"
}
# The prefix's files and folders, outside what Wine itself changes as it runs
# and the installer service's own two folders (its cache of packages and of
# products' icons), which it makes on its first use and keeps, empty, as on
# Windows; what it keeps in them for a product is counted.
files() {
  (cd "$WINEPREFIX/drive_c" && find . -path ./windows/temp -prune -o -path './users/*/Temp' -prune -o \
    -path ./registry-export.reg -prune -o -print | LC_ALL=C sort |
    grep -v -x -e ./windows/Installer -e './users/[^/]*/AppData/Roaming/Microsoft/Installer')
}
# Runs msiexec with a log outside the prefix; $1 is the log's name, the
# rest msiexec's arguments. Its exit code is msiexec's.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
msiexec() {
  local log=$1
  shift
  "$wine" msiexec "$@" /qn /l*v "$(winpath "$logs")\\$log.log" >/dev/null 2>&1
}

local_app_data=$(env_of LOCALAPPDATA)
programs=$(env_of APPDATA)'\Microsoft\Windows\Start Menu\Programs'
folder="$local_app_data\\Programs\\BMI kalkulačka"
folder_unix=$(unixpath "$folder")
shortcut_unix=$(unixpath "$programs\\BMI kalkulačka.lnk")
upgrade_code=$(msiinfo export "$release/bmi-kalkulacka-"*-win64.msi Property | sed -n 's/^UpgradeCode\t\(.*\)$/\1/p' | tr -d '\r')
echo "== the prefix: programs in $folder, shortcuts in $programs"

files_before=$(files)
registry_before=$(registry)

# The installed product as a user meets it: $1 the installer, $2 the zip's
# unpacked folder, $3 the Uninstall key's place.
check_installed() {
  local msi=$1 unpacked=$2 uninstall_root=$3 code version reg key file
  code=$(product_code "$msi")
  version=$(version_of "$msi")
  for file in bmi-kalkulacka.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
    if cmp -s "$unpacked/$file" "$folder_unix/$file"; then ok "installed $file is the release's"
    else fail "$folder\\$file is missing or not the release's"; fi
  done
  if [ -f "$shortcut_unix" ]; then
    local link
    link=$("$wine" "$probe" shortcut "$(winpath "$shortcut_unix")" 2>&1 | tr -d '\r') || fail "the shortcut cannot be read: $link"
    [ "$(sed -n 's/^target=//p' <<<"$link")" = "$folder\\bmi-kalkulacka.exe" ] &&
      [ "$(sed -n 's/^workdir=//p' <<<"$link" | sed 's/\\$//')" = "$folder" ] &&
      ok "the shortcut \"BMI kalkulačka\" starts the program in its folder" ||
      fail "the shortcut's target or folder: $link"
    local icon
    icon=$(sed -n 's/^icon=//p' <<<"$link")
    if [ -n "$icon" ] && cmp -s "$(unixpath "$icon")" "$root/resources/mainicon.ico"; then ok "the shortcut has the program's icon"
    else fail "the shortcut's icon $icon is not the program's"; fi
  else
    fail "no shortcut $programs\\BMI kalkulačka.lnk"
  fi
  reg=$(registry)
  key="$uninstall_root\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$code"
  local size expected_size
  expected_size=$(( ($(cat "$unpacked"/*.exe "$unpacked"/*.txt | wc -c) + 1023) / 1024 ))
  declare -A expected=(
    [DisplayName]='"BMI kalkulačka"'
    [DisplayVersion]="\"$version\""
    [Publisher]='"BMI kalkulačka authors"'
    [NoModify]=dword:00000001
    [NoRepair]=dword:00000001
    [Size]="\"$expected_size\""
  )
  local name problems=""
  for name in "${!expected[@]}"; do
    [ "$(value_of "$reg" "$key" "$name")" = "${expected[$name]}" ] ||
      problems+=" $name=$(value_of "$reg" "$key" "$name") (not ${expected[$name]})"
  done
  [[ $("$wine" reg query "$key" /v UninstallString 2>/dev/null | tr -d '\r') == *"MsiExec.exe /X$code"* ]] ||
    problems+=" UninstallString"
  [ -z "$problems" ] && ok "the Apps entry ($key): name, version, publisher, size, no modify, no repair" ||
    fail "the Apps entry $key:$problems"
  icon=$(value_of "$reg" "HKEY_CURRENT_USER\\Software\\Microsoft\\Installer\\Products\\$(packed "$code")" ProductIcon |
    sed 's/^"//; s/"$//; s/\\\\/\\/g')
  if [ -n "$icon" ] && cmp -s "$(unixpath "$icon")" "$root/resources/mainicon.ico"; then ok "the Apps entry's icon is the program's"
  else fail "the Apps entry's icon: '$icon'"; fi
}

# Nothing of the product is left: no file or folder that was not there
# before, no registry value naming it, its codes or its key.
check_removed() {
  local what=$1 left reg pattern code
  left=$(diff <(echo "$files_before") <(files) | grep '^>' || true)
  [ -z "$left" ] && ok "$what: no file or folder left" || fail "$what: left $left"
  reg=$(registry)
  pattern='BMI kalkula|'$(packed "$upgrade_code")
  for code in "${product_codes[@]}"; do pattern+="|${code//[\{\}]/}|$(packed "$code")"; done
  left=$(diff <(grep -aiE "$pattern" <<<"$registry_before") <(grep -aiE "$pattern" <<<"$reg") | grep '^>' || true)
  [ -z "$left" ] && ok "$what: no registry key or value left" || fail "$what: left in the registry: $left"
}

n64=$(ls "$release"/bmi-kalkulacka-*-win64.msi)
n32=$(ls "$release"/bmi-kalkulacka-*-win32.msi)
next64=$(ls "$next"/bmi-kalkulacka-*-win64.msi)
product_codes=("$(product_code "$n64")" "$(product_code "$n32")" "$(product_code "$next64")")
[ "$(version_of "$n64")" != "$(version_of "$next64")" ] || fail "the next release has the same version"
[ "${product_codes[0]}" != "${product_codes[2]}" ] || fail "a new version kept the product code"

echo "== the 64-bit installer, version $(version_of "$n64")"
msiexec install-n "/i" "$(winpath "$n64")" && ok "msiexec /i ${n64##*/} /qn" || fail "msiexec /i ${n64##*/} ended with $?"
check_installed "$n64" "$release/win64" "HKEY_LOCAL_MACHINE\\Software"
shown=$("$wine" "$probe" window "$folder\\bmi-kalkulacka.exe" Form1 2>&1 | tr -d '\r') || true
[ "$shown" = "window=Form1" ] && ok "the installed program shows its window Form1" || fail "the installed program: $shown"

echo "== version $(version_of "$next64") (signed) over it"
msiexec install-next "/i" "$(winpath "$next64")" && ok "msiexec /i ${next64##*/} /qn" || fail "msiexec /i ${next64##*/} ended with $?"
check_installed "$next64" "$next/win64" "HKEY_LOCAL_MACHINE\\Software"
reg=$(registry)
grep -q -F "Uninstall\\${product_codes[0]}]" <<<"$reg" && fail "the Apps entry of the older version is left" ||
  ok "only the newer version has an Apps entry"
shown=$("$wine" "$probe" window "$folder\\bmi-kalkulacka.exe" Form1 2>&1 | tr -d '\r') || true
[ "$shown" = "window=Form1" ] && ok "the signed program starts and shows its window" || fail "the signed program: $shown"

# Refused: msiexec ends with ERROR_INSTALL_FAILURE (1603; a Linux exit
# status keeps its low byte, 67) at the launch
# condition. Wine's quiet msiexec shows the condition's message nowhere and
# its log is in the ANSI code page, so the message is read from the
# package's LaunchCondition table, with the condition that stops it.
for attempt in "older:$n64:NOT WIX_DOWNGRADE_DETECTED:newer version of BMI kalkulačka is installed" \
               "same:$next64:NOT Installed OR REMOVE~=\"ALL\":version of BMI kalkulačka is already installed"; do
  IFS=: read -r kind msi condition message <<<"$attempt"
  result=0
  msiexec "refused-$kind" "/i" "$(winpath "$msi")" || result=$?
  if [ $result -ne $((1603 & 0xff)) ]; then
    fail "installing the $kind version ${msi##*/} ended with $result, not 1603 (refused)"
  elif ! grep -q 'LaunchConditions\. Return value' "$logs/refused-$kind.log"; then
    fail "the $kind version was refused elsewhere than at its launch condition"
  else
    # The table read whole first: grep -q ending early would break the pipe.
    row=$(msiinfo export "$msi" LaunchCondition | tr -d '\r' | grep -F "$condition"$'\t' || true)
    if grep -q -F "$message" <<<"$row"; then
      ok "the $kind version is refused (1603): $(cut -f2 <<<"$row")"
    else
      fail "the $kind version's condition has no message \"$message\""
    fi
  fi
done
cmp -s "$next/win64/bmi-kalkulacka.exe" "$folder_unix/bmi-kalkulacka.exe" && ok "the newer version stays installed" ||
  fail "the newer version is no longer installed"

msiexec remove-next "/x" "$(winpath "$next64")" && ok "msiexec /x ${next64##*/} /qn" || fail "msiexec /x ended with $?"
check_removed "removed"

echo "== the 32-bit installer, version $(version_of "$n32")"
msiexec install-32 "/i" "$(winpath "$n32")" && ok "msiexec /i ${n32##*/} /qn" || fail "msiexec /i ${n32##*/} ended with $?"
check_installed "$n32" "$release/win32" "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node"
msiexec remove-32 "/x" "$(winpath "$n32")" && ok "msiexec /x ${n32##*/} /qn" || fail "msiexec /x ended with $?"
check_removed "removed (32-bit)"
exit $status
