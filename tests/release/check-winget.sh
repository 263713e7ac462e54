#!/usr/bin/env bash
# The release's package-manager manifest (RELEASE_DIR/winget) validates
# against the official schemas of its version, which ../shared/winget-schemas
# holds beside the project, and says what the installers are: each
# installer's SHA-256 and product code are those of the file the release
# holds. In a clone without that folder beside it nothing can be validated:
# the check is skipped (exit 77, CTest's skip), saying why.
#   tests/release/check-winget.sh RELEASE_DIR
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
release=$(cd "${1:?usage: check-winget.sh RELEASE_DIR}" && pwd)
schemas=${BMI_WINGET_SCHEMAS:-$root/../shared/winget-schemas}
if [ ! -d "$schemas" ]; then
  echo "SKIP the schemas folder $schemas is missing (a clone outside the project's layout): the manifest is not validated"
  exit 77
fi
shopt -s nullglob
manifests=("$release"/winget/*.yaml)
[ ${#manifests[@]} -eq 4 ] || { echo "FAIL ${#manifests[@]} manifest files, not 4"; exit 1; }
python3 - "$schemas" "$release" "${manifests[@]}" <<'PY'
import hashlib, json, os, subprocess, sys
import jsonschema, yaml

schemas, release, manifests = sys.argv[1], sys.argv[2], sys.argv[3:]
status = 0
def fail(text):
    global status
    print("FAIL " + text)
    status = 1

parsed = {}
for path in manifests:
    name = os.path.basename(path)
    with open(path, encoding="utf-8") as f:
        data = yaml.safe_load(f)
    kind = data.get("ManifestType")
    schema_path = os.path.join(schemas, f"manifest.{kind}.{data.get('ManifestVersion')}.json")
    if not os.path.exists(schema_path):
        fail(f"{name}: no schema {os.path.basename(schema_path)}")
        continue
    try:
        jsonschema.validate(data, json.load(open(schema_path, encoding="utf-8")))
        print(f"ok   {name} ({kind}) validates against {os.path.basename(schema_path)}")
    except jsonschema.ValidationError as error:
        fail(f"{name}: {error.message}")
    parsed[kind] = data

if sorted(parsed) != ["defaultLocale", "installer", "locale", "version"]:
    fail(f"manifest types {sorted(parsed)}")
else:
    ids = {d["PackageIdentifier"] for d in parsed.values()}
    versions = {d["PackageVersion"] for d in parsed.values()}
    if len(ids) != 1 or len(versions) != 1:
        fail(f"identifiers {ids} and versions {versions} differ between the files")
    if parsed["version"]["DefaultLocale"] != "sk-SK" or parsed["defaultLocale"]["PackageLocale"] != "sk-SK" \
            or parsed["locale"]["PackageLocale"] != "en-US":
        fail("the locales are not sk-SK (default) and en-US")
    installer = parsed["installer"]
    if installer.get("InstallerType") != "wix" or installer.get("Scope") != "user":
        fail("not InstallerType wix, Scope user")
    if parsed["defaultLocale"].get("License") != "MIT":
        fail("the licence is not MIT")
    version = versions.pop()
    for entry in installer["Installers"]:
        kind = {"x86": "win32", "x64": "win64"}[entry["Architecture"]]
        msi = os.path.join(release, f"bmi-kalkulacka-{version}-{kind}.msi")
        sha = hashlib.sha256(open(msi, "rb").read()).hexdigest().upper()
        props = subprocess.run(["msiinfo", "export", msi, "Property"], capture_output=True, text=True, check=True).stdout
        code = next(line.split("\t")[1].strip() for line in props.splitlines() if line.startswith("ProductCode\t"))
        url_ok = entry["InstallerUrl"].endswith("/" + os.path.basename(msi))
        if entry["InstallerSha256"] != sha or entry["ProductCode"] != code or not url_ok:
            fail(f"{entry['Architecture']}: {entry['InstallerSha256']} {entry['ProductCode']} {entry['InstallerUrl']}"
                 f" is not {os.path.basename(msi)}'s {sha} {code}")
        else:
            print(f"ok   {entry['Architecture']}: the SHA-256 and product code {code} are {os.path.basename(msi)}'s")
sys.exit(status)
PY
