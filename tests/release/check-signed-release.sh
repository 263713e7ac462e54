#!/usr/bin/env bash
# The release signed, with a certificate made here for the test: a throw-away
# certification authority and a code-signing certificate from it (openssl),
# the key in a PKCS#12 file whose password is in a file of its own. The copy
# of the work tree in which tests/release/check-reproducible.sh made the release of
# this version (RELEASE_DIR/tree) is built again by release.sh, on top of that
# build, with the next patch version (BMI_VERSION_OVERRIDE), so that the
# installer's test can also install it over the release of this version. The
# version is only in the programs' version resource and in the packages, so
# only those are made again; the compiled code is the release's own:
#   tests/release/check-signed-release.sh OUTPUT_DIR RELEASE_DIR
# Both programs (in the zips and inside the installers) and both installers
# pass osslsigncode's verification with that authority as the trust root, at
# the signing time SOURCE_DATE_EPOCH; a copy changed by one byte fails it;
# the signed programs still pass every check of the shipping build; the
# password appears nowhere in the release's output. The release is left in
# OUTPUT_DIR, its zips unpacked into OUTPUT_DIR/win32 and OUTPUT_DIR/win64.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
output=${1:?usage: check-signed-release.sh OUTPUT_DIR RELEASE_DIR}
tree=${2:?usage: check-signed-release.sh OUTPUT_DIR RELEASE_DIR}/tree
[ -x "$tree/release.sh" ] || { echo "FAIL no release build in $tree (tests/release/check-reproducible.sh makes it)"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}

version=$(sed -n 's/^  set(version \([0-9.]*\))$/\1/p' "$root/CMakeLists.txt")
[[ $version =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)$ ]] || { echo "FAIL no version in CMakeLists.txt"; exit 1; }
next=${BASH_REMATCH[1]}.${BASH_REMATCH[2]}.$((BASH_REMATCH[3] + 1))

# The certificates: valid from 2000, so that any commit's time is inside.
keys=$scratch/keys
mkdir "$keys"
password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
printf '%s' "$password" >"$keys/password"
at_2000() { faketime -f '@2000-01-01 00:00:00' "$@"; }
at_2000 openssl req -x509 -newkey rsa:2048 -nodes -keyout "$keys/ca.key" -out "$keys/ca.pem" -days 36500 \
  -subj "/CN=BMI test authority" -addext basicConstraints=critical,CA:TRUE \
  -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
at_2000 openssl req -newkey rsa:2048 -nodes -keyout "$keys/signer.key" -out "$keys/signer.csr" \
  -subj "/CN=BMI test publisher" 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >"$keys/ext"
at_2000 openssl x509 -req -in "$keys/signer.csr" -CA "$keys/ca.pem" -CAkey "$keys/ca.key" -CAcreateserial \
  -days 36500 -extfile "$keys/ext" -out "$keys/signer.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$keys/signer.key" -in "$keys/signer.pem" -certfile "$keys/ca.pem" \
  -out "$keys/signer.p12" -passout file:"$keys/password"

echo "== signed release build of version $next in $tree"
status=0
BMI_SIGN_PKCS12=$keys/signer.p12 BMI_SIGN_PASSWORD_FILE=$keys/password BMI_VERSION_OVERRIDE=$next \
  "$tree/release.sh" "$scratch/dist" >"$scratch/release.log" 2>&1 || status=$?
grep -E '^(signed|unsigned|Release in)' "$scratch/release.log" || true
if [ $status -ne 0 ]; then tail -n 30 "$scratch/release.log"; echo "FAIL release.sh ended with $status"; exit 1; fi
if grep -q -F "$password" "$scratch/release.log"; then echo "FAIL the password is in the release's output"; status=1
else echo "ok   the password appears nowhere in the release's output"; fi
[ "$(grep -c '^signed ' "$scratch/release.log")" -eq 4 ] || { echo "FAIL not four files signed"; status=1; }
grep -q '^unsigned' "$scratch/release.log" && { echo "FAIL a file stayed unsigned"; status=1; }

rm -rf "$output"
mkdir -p "$output"
output=$(cd "$output" && pwd)
cp -r "$scratch/dist"/. "$output/"
for kind in win32 win64; do
  unzip -q -d "$output/$kind" "$output/bmi-kalkulacka-$next-$kind.zip"
  mkdir "$scratch/msi-$kind"
  (cd "$scratch/msi-$kind" && msiextract "$output/bmi-kalkulacka-$next-$kind.msi" >/dev/null)
done

# Verified with the test's authority as the only trust root, at the signing
# time; the signing time is SOURCE_DATE_EPOCH.
verify() { osslsigncode verify -CAfile "$keys/ca.pem" -time "$SOURCE_DATE_EPOCH" -in "$1" 2>&1; }
signed=("$output/win32/bmi-kalkulacka.exe" "$output/win64/bmi-kalkulacka.exe"
        "$output/bmi-kalkulacka-$next-win32.msi" "$output/bmi-kalkulacka-$next-win64.msi")
# The installed folder's name has a blank ("BMI kalkulačka"): one path a line.
mapfile -t packed < <(find "$scratch"/msi-win* -name bmi-kalkulacka.exe | sort)
signed+=("${packed[@]}")
[ ${#signed[@]} -eq 6 ] || { echo "FAIL the installers hold ${#signed[@]} - 4 programs, not 2"; status=1; }
expected_time=$(LC_ALL=C date -u -d "@$SOURCE_DATE_EPOCH" '+%b %e %H:%M:%S %Y GMT')
for file in "${signed[@]}"; do
  name=${file#"$output/"}; name=${name#"$scratch/"}
  if ! result=$(verify "$file"); then
    echo "FAIL $name: verification failed:"; sed 's/^/       /' <<<"$result"; status=1
  elif ! grep -q "Signing time: $expected_time" <<<"$result"; then
    echo "FAIL $name: the signing time is not $expected_time: $(grep 'Signing time' <<<"$result")"; status=1
  else
    echo "ok   $name: signature verified, signed at $expected_time"
  fi
  # One byte changed a third into the file.
  changed=$scratch/changed-${file##*/}
  cp "$file" "$changed"
  at=$(( $(stat -c %s "$changed") / 3 ))
  byte=$(od -An -tu1 -j "$at" -N1 "$changed" | tr -d ' ')
  printf "$(printf '\\%03o' $(( byte ^ 1 )))" | dd of="$changed" bs=1 seek="$at" conv=notrunc status=none
  if cmp -s "$file" "$changed"; then
    echo "FAIL the copy of $name was not changed"; status=1
  elif verify "$changed" >/dev/null; then
    echo "FAIL $name changed by one byte still verifies"; status=1
  else
    echo "ok   $name changed by one byte fails verification"
  fi
done

# The signed programs are still the shipping build.
"$root/tests/release/check-shipping-build.sh" --release win32 "$output/win32/bmi-kalkulacka.exe" || status=1
"$root/tests/release/check-shipping-build.sh" --release win64 "$output/win64/bmi-kalkulacka.exe" || status=1
exit $status
