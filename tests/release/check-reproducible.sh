#!/usr/bin/env bash
# The release is reproducible: two release builds of the work tree as it is
# (every file git tracks or would track, uncommitted changes included, so
# what is tested is what is checked), each in a copy of its own in a scratch
# folder (different paths, one after the other, the second with another time
# zone and umask), must write byte-identical zips and SHA256SUMS, with
# neither scratch path inside: every file of the release (zips, installers,
# the package manager's manifest, SHA256SUMS). The time in the release is the
# last commit's. The first build's release is left in OUTPUT_DIR, its zips
# unpacked into OUTPUT_DIR/win32 and OUTPUT_DIR/win64 with the link map of
# each program (link.map), for the checks that follow. The first build is made
# in OUTPUT_DIR/tree and left there with its build folders: the signed release
# of the next version is built on top of it (tests/release/check-signed-release.sh).
#   tests/release/check-reproducible.sh OUTPUT_DIR
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
output=${1:?usage: check-reproducible.sh OUTPUT_DIR}

rm -rf "$output"
mkdir -p "$output"
output=$(cd "$output" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
first=$output/tree
second=$scratch/second/a/longer/path
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
# The work tree's files: tracked ones that still exist and untracked ones
# that are not ignored; the build folders are ignored.
copy_work_tree() {
  mkdir -p "$1"
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf -) | tar -xf - -C "$1"
}
copy_work_tree "$first"
copy_work_tree "$second"
changes=$(git -C "$root" status --porcelain --untracked-files=normal | wc -l)
echo "== the work tree at $(git -C "$root" rev-parse --short HEAD) with $changes changed or new files"

echo "== first release build, in $first"
"$first/release.sh" "$scratch/dist-first" | tail -n 11
echo "== second release build, in $second"
(umask 0002 && TZ=Asia/Tokyo "$second/release.sh" "$scratch/dist-second" | tail -n 11)

status=0
list() { (cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort); }
[ "$(list "$scratch/dist-first")" = "$(list "$scratch/dist-second")" ] ||
  { echo "FAIL the two builds wrote different files"; status=1; }
for file in $(list "$scratch/dist-first"); do
  if cmp "$scratch/dist-first/$file" "$scratch/dist-second/$file"; then
    echo "same $file"
  else
    echo "FAIL $file differs between the two builds"; status=1
  fi
done
expected="SHA256SUMS $(for kind in win32 win64; do printf 'bmi-kalkulacka-*-%s.msi bmi-kalkulacka-*-%s.zip ' $kind $kind; done)"
expected+="winget/*.installer.yaml winget/*.locale.en-US.yaml winget/*.locale.sk-SK.yaml winget/*.yaml"
found=$(list "$scratch/dist-first" | tr '\n' ' ')
set -f # the patterns are for case, not for the files here
# shellcheck disable=SC2254
for pattern in $expected; do
  case " $found" in *" "$pattern" "*) ;; *) echo "FAIL no $pattern in the release"; status=1 ;; esac
done
set +f
[ "$(list "$scratch/dist-first" | wc -l)" -eq 9 ] || { echo "FAIL not 9 files in the release: $found"; status=1; }
# SHA256SUMS lists every other file of the release, each once.
[ "$(cut -c67- "$scratch/dist-first/SHA256SUMS" | LC_ALL=C sort)" = "$(list "$scratch/dist-first" | grep -v -x SHA256SUMS)" ] ||
  { echo "FAIL SHA256SUMS does not list every file of the release"; status=1; }
(cd "$scratch/dist-first" && sha256sum --quiet -c SHA256SUMS) || status=1

cp -r "$scratch/dist-first"/. "$output/"
for zip in "$output"/bmi-kalkulacka-*.zip; do
  kind=${zip%.zip}; kind=${kind##*-}
  unzip -q -d "$output/$kind" "$zip"
  cp "$first/build/release-$kind/bmi-kalkulacka.map" "$output/$kind/link.map"
  listed=$(unzip -Z1 "$zip" | tr '\n' ' ')
  [ "$listed" = "bmi-kalkulacka.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt " ] || { echo "FAIL $zip holds $listed"; status=1; }
  for path in "$first" "$second" "$scratch"; do
    if grep -a -q -F "$path" "$output/$kind/bmi-kalkulacka.exe"; then
      echo "FAIL $zip: the program names the build folder $path"; status=1
    fi
  done
done
exit $status
