#!/usr/bin/env bash
# Signs Windows programs and installers in place with Authenticode (SHA-256)
# when the release is given a certificate, and says what it did:
#   packaging/sign.sh FILE...
# BMI_SIGN_PKCS12        the PKCS#12 file with the certificate and its key
# BMI_SIGN_PASSWORD_FILE a file that holds its password (osslsigncode reads
#                        it; the password is never on a command line, in the
#                        environment or in any output)
# BMI_SIGN_TIMESTAMP_URL when set, an RFC 3161 time-stamp server
# The signing time is SOURCE_DATE_EPOCH (else the last commit's): the same key and files give the
# same signed files (without a time stamp, whose server adds its own time).
# Without BMI_SIGN_PKCS12 the files stay unsigned.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: sign.sh FILE..." >&2; exit 2; }
if [ -z "${BMI_SIGN_PKCS12:-}" ]; then
  for file in "$@"; do echo "unsigned ${file##*/} (no certificate: BMI_SIGN_PKCS12 is not set)"; done
  exit 0
fi
[ -f "$BMI_SIGN_PKCS12" ] || { echo "sign: BMI_SIGN_PKCS12 names no file: $BMI_SIGN_PKCS12" >&2; exit 1; }
[ -n "${BMI_SIGN_PASSWORD_FILE:-}" ] && [ -f "$BMI_SIGN_PASSWORD_FILE" ] ||
  { echo "sign: BMI_SIGN_PASSWORD_FILE must name the file that holds the certificate's password" >&2; exit 1; }
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$(dirname "${BASH_SOURCE[0]}")" log -1 --format=%ct)}
command -v osslsigncode >/dev/null || { echo "sign: osslsigncode is missing (Debian package osslsigncode)" >&2; exit 1; }
timestamp=()
[ -z "${BMI_SIGN_TIMESTAMP_URL:-}" ] || timestamp=(-ts "$BMI_SIGN_TIMESTAMP_URL")
for file in "$@"; do
  rm -f "$file.signed"
  # osslsigncode's own output names the files only; it is kept for errors.
  if ! log=$(osslsigncode sign -pkcs12 "$BMI_SIGN_PKCS12" -readpass "$BMI_SIGN_PASSWORD_FILE" \
      -h sha256 -n "BMI kalkulačka" -time "$SOURCE_DATE_EPOCH" "${timestamp[@]}" \
      -in "$file" -out "$file.signed" 2>&1); then
    echo "sign: osslsigncode could not sign $file:" >&2
    echo "$log" >&2
    rm -f "$file.signed"
    exit 1
  fi
  touch -r "$file" "$file.signed"
  mv "$file.signed" "$file"
  echo "signed ${file##*/}${timestamp:+ with a time stamp from $BMI_SIGN_TIMESTAMP_URL}"
done
