# shellcheck shell=bash
# The Debian 13 root in which the 64-bit Windows tests also run under Wine 10:
# what it holds, where it lives, how it is made and how a command enters it.
# Sourced by make-root.sh and run; everything here is named wine10_*.
#
# One root serves every clone on the machine (CI's fresh clone too), in the
# user's cache. It is made in a temporary sibling folder and renamed into place
# only when whole, with a marker holding the hash of what it was made from;
# a root without that marker, or with another hash, is made again. A lock
# beside it keeps the making alone: it is made under an exclusive lock, and
# every entry holds a shared one for as long as its processes run, so a root
# is never replaced under a running test.

wine10_suite=trixie
# Everything the root holds beyond debootstrap's minimal base, in one place:
# a change here makes the root again. Wine's X11 driver loads the X libraries
# at run time, so they are named here; debootstrap installs no Recommends.
wine10_packages=(
  wine wine64 fonts-wine
  xvfb xauth
  libx11-6 libxext6 libxrender1 libxrandr2 libxi6 libxcursor1 libxcomposite1
  libxinerama1 libxxf86vm1 libxfixes3 libfreetype6 libfontconfig1 libgnutls30t64
  bash coreutils procps mawk grep sed findutils util-linux
  locales
)
# The locales that LANG takes in the tests, made in the root with its own C
# library (files that the host's localedef writes are for the host's one).
wine10_locales=(sk_SK.UTF-8 en_US.UTF-8)

# Debian 13 keeps Wine's programs where Debian 12 does (package wine64 holds
# the loader and wineserver64; libwine's wineserver is Debian's script that
# starts wineserver64 with -p0 before the caller's options). It has no
# /usr/bin/wine, only /usr/bin/wine-stable.
wine10_loader=/usr/lib/wine/wine64
wine10_server=/usr/lib/wine/wineserver

wine10_cache=${XDG_CACHE_HOME:-$HOME/.cache}/bmi-kalkulacka
wine10_root=$wine10_cache/wine10-root
wine10_lock=$wine10_cache/wine10-root.lock
wine10_log=$wine10_cache/wine10-root.log
wine10_marker=.bmi-root
# Entries wait this long for a root that another clone is making (10-15
# minutes, mostly downloading), a making for entries to end.
wine10_lock_wait=3600

wine10_fail() {
  echo "wine10 root: $*" >&2
  exit 1
}

# The hash of what the root is made from.
wine10_root_id() {
  {
    echo "suite $wine10_suite"
    echo "variant minbase"
    echo "packages ${wine10_packages[*]}"
    echo "locales ${wine10_locales[*]}"
  } | sha256sum | cut -d' ' -f1
}

wine10_root_is_whole() {
  [ "$(cat "$wine10_root/$wine10_marker" 2>/dev/null)" = "$(wine10_root_id)" ]
}

# The Debian mirror that apt uses on this machine: the first source of the
# host's own release, in one-line (.list) or deb822 (.sources) form.
wine10_debian_mirror() {
  local codename file
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || return 1
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    case $file in
    *.sources)
      awk -v suite="$codename" '
        BEGIN { RS = ""; FS = "\n" }
        {
          types = uris = suites = enabled = ""
          for (i = 1; i <= NF; i++) {
            if ($i ~ /^#/ || $i !~ /:/) continue
            key = tolower(substr($i, 1, index($i, ":") - 1))
            value = " " substr($i, index($i, ":") + 1) " "
            gsub(/[ \t]+/, " ", value)
            if (key == "types") types = value
            else if (key == "uris") uris = value
            else if (key == "suites") suites = value
            else if (key == "enabled") enabled = value
          }
          if (types ~ / deb / && suites ~ (" " suite " ") && enabled !~ / no /) {
            split(uris, uri, " ")
            print uri[1]
            exit
          }
        }' "$file"
      ;;
    *)
      awk -v suite="$codename" '
        $1 == "deb" {
          i = 2
          if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
          if ($(i + 1) == suite) { print $i; exit }
        }' "$file"
      ;;
    esac
  done | head -n 1 | grep .
}

# Whether any mount lies at or under the folder $1 in this mount namespace.
wine10_mounts_under() {
  findmnt -rn -o TARGET | awk -v dir="$1" '$0 == dir || index($0, dir "/") == 1 { found = 1 } END { exit !found }'
}

# Removes a root that is not in use (under the exclusive lock). Entries mount
# in namespaces of their own, but a mount left here would let rm reach the
# host's files through it, so none may be there.
wine10_remove() {
  [ -e "$1" ] || return 0
  if wine10_mounts_under "$1"; then
    wine10_fail "a mount is left under $1; unmount it (findmnt -R $1), then run again"
  fi
  rm -rf --one-file-system "$1" || wine10_fail "could not remove $1"
}

# Takes the lock on the file descriptor wine10_lock_fd in mode $1 (-s or -x),
# saying why it waits when it has to.
wine10_take_lock() {
  flock -n "$1" "$wine10_lock_fd" && return 0
  if [ "$1" = -x ]; then
    echo "wine10 root: waiting for the runs that use $wine10_root to end" >&2
  else
    echo "wine10 root: waiting for another clone to finish making $wine10_root" >&2
  fi
  flock -w "$wine10_lock_wait" "$1" "$wine10_lock_fd" ||
    wine10_fail "waited ${wine10_lock_wait}s for the lock $wine10_lock; another run holds it"
}

# Makes the root (under the exclusive lock).
wine10_make_root() {
  local mirror new old version packages making signal status=0
  command -v debootstrap >/dev/null ||
    wine10_fail "debootstrap is not installed (packages.sh lists it in bmi_packages)"
  mirror=$(wine10_debian_mirror) ||
    wine10_fail "found no Debian mirror of this release in /etc/apt/sources.list or /etc/apt/sources.list.d/"

  # What a stopped making or replacing left behind.
  for old in "$wine10_root".new.* "$wine10_root".old.*; do
    wine10_remove "$old"
  done
  new=$(mktemp -d "$wine10_root.new.XXXXXX") || wine10_fail "could not make a folder in $wine10_cache"
  chmod 755 "$new"

  if [ -e "$wine10_root" ]; then
    echo "wine10 root: $wine10_root is not whole or was made from another package list" >&2
  fi
  echo "wine10 root: making $wine10_root (Debian $wine10_suite, about 1 GB, 10-15 minutes; log: $wine10_log)" >&2
  # In a mount namespace of its own, so that the /proc and /sys it mounts in
  # the new root are gone with it even when it is stopped; and in a process
  # group of its own, which a stop of this script ends whole (else it went on
  # downloading, holding the lock, for a root that nobody would take).
  packages=$(IFS=, && echo "${wine10_packages[*]}")
  setsid unshare --mount --propagation private \
    debootstrap --variant=minbase --include="$packages" "$wine10_suite" "$new" "$mirror" \
    >"$wine10_log" 2>&1 </dev/null &
  making=$!
  for signal in INT:130 TERM:143 HUP:129; do
    # shellcheck disable=SC2064 # the group's id is known now
    trap "kill -TERM -- -$making 2>/dev/null; exit ${signal#*:}" "${signal%:*}"
  done
  wait "$making" || status=$?
  trap - INT TERM HUP
  [ "$status" -eq 0 ] || wine10_fail "debootstrap failed: see $wine10_log"

  printf '%s UTF-8\n' "${wine10_locales[@]}" >"$new/etc/locale.gen" ||
    wine10_fail "could not write the root's locale list (disk full?)"
  "${wine10_entry[@]}" "$new" "" / locale-gen >>"$wine10_log" 2>&1 </dev/null ||
    wine10_fail "locale-gen failed in the root: see $wine10_log"
  "${wine10_entry[@]}" "$new" "" / apt-get clean >>"$wine10_log" 2>&1 </dev/null ||
    wine10_fail "apt-get clean failed in the root: see $wine10_log"
  # The mount point of the host's X socket folder, through which programs in
  # the root reach the host's Xvfb displays.
  { mkdir -p "$new/tmp/.X11-unix" && chmod 1777 "$new/tmp" "$new/tmp/.X11-unix"; } ||
    wine10_fail "could not make the root's /tmp/.X11-unix"

  version=$("${wine10_entry[@]}" "$new" "" / "$wine10_loader" --version 2>>"$wine10_log" </dev/null) || true
  case $version in
  wine-10.*) ;;
  *) wine10_fail "the root's wine does not run: $wine10_loader --version said \"$version\"; see $wine10_log" ;;
  esac
  version=$("${wine10_entry[@]}" "$new" "" / "$wine10_server" --version 2>&1 </dev/null) || true
  case $version in
  *"Wine 10."*) ;;
  *) wine10_fail "the root's wineserver does not run: $wine10_server --version said \"$version\"" ;;
  esac

  { wine10_root_id >"$new/$wine10_marker" && sync -f "$new/$wine10_marker"; } ||
    wine10_fail "could not write the root's marker (disk full?)"
  old=$wine10_root.old.$$
  if [ -e "$wine10_root" ]; then
    mv "$wine10_root" "$old" || wine10_fail "could not move the old root aside"
  fi
  mv "$new" "$wine10_root" || wine10_fail "could not move the new root into place"
  wine10_remove "$old"
  echo "wine10 root: made $wine10_root ($("${wine10_entry[@]}" "$wine10_root" "" / "$wine10_loader" --version </dev/null))" >&2
}

# Leaves a shared lock on a whole root on the file descriptor wine10_lock_fd,
# making the root first when it is missing, half made or made from another
# list. The descriptor is inherited by whatever runs in the root, so the lock
# is held until the last of those processes ends.
wine10_use_root() {
  [ "$(id -u)" -eq 0 ] || wine10_fail "needs root (debootstrap, a mount namespace and chroot)"
  mkdir -p "$wine10_cache" || wine10_fail "could not make $wine10_cache"
  exec {wine10_lock_fd}>>"$wine10_lock" || wine10_fail "could not open $wine10_lock"
  for _ in 1 2 3; do
    wine10_take_lock -s
    wine10_root_is_whole && return 0
    flock -u "$wine10_lock_fd"
    wine10_take_lock -x
    wine10_root_is_whole || wine10_make_root
    flock -u "$wine10_lock_fd"
  done
  wine10_fail "$wine10_root was made again by another clone each time (is its package list another one?)"
}

# The part of an entry that runs in its new mount namespace: binds the host's
# /proc, /dev and /sys, its X socket folder and the work tree (when one is
# given) into the root, then runs the command there, in the folder $3 of the
# root, with the caller's environment but for PATH.
wine10_inside() {
  set -e
  local root=$1 top=$2 dir=$3
  shift 3
  mount --rbind /proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --rbind /dev "$root/dev"
  if [ -d /tmp/.X11-unix ]; then
    mkdir -p "$root/tmp/.X11-unix"
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
  fi
  if [ -n "$top" ]; then
    mkdir -p "$root$top"
    mount --bind "$top" "$root$top"
  fi
  exec chroot "$root" /usr/bin/env -C "$dir" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

# The command that runs a command in the root $1 with the host's folder $2
# (none when empty) at the same path, starting in the folder $3:
#   "${wine10_entry[@]}" ROOT FOLDER START COMMAND [ARG...]
# The mounts exist only in the command's own mount namespace: they never meet
# another entry's, and they are gone when its last process ends.
wine10_entry=(
  unshare --mount --propagation private
  bash -c "$(declare -f wine10_inside)"$'\n''wine10_inside "$@"' wine10-entry
)
