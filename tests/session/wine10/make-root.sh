#!/usr/bin/env bash
# Makes the Debian 13 root with Wine 10 in which the 64-bit Windows tests also
# run, once per machine (root.sh says where and from what), and prints its
# folder. A whole root made from the present package list is kept, so a second
# call returns at once; anything else is made again, and a root that cannot be
# made fails with the step that failed.
#
#   tests/session/wine10/make-root.sh
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)
# shellcheck source=SCRIPTDIR/root.sh
. "$here/root.sh"

wine10_use_root
echo "$wine10_root"
