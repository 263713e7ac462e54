#!/usr/bin/env bash
# Builds a private 32-bit Wine under build/wine32/ from Debian's own i386
# packages, run by qemu-i386 (the kernel here runs no 32-bit code). Nothing is
# installed system-wide: apt works on private lists, the packages are
# downloaded and unpacked with dpkg -x into build/wine32/root, which is qemu's
# root for the emulated processes. Each step is done once; a second run only
# checks (a few seconds).
#
#   tests/session/wine32/setup.sh        prints the path of the 32-bit Wine loader
#
# build/wine32/version holds the 32-bit Wine's version, host-version the
# host's Wine version it was made for (a change of it makes it all again).
#
# Steps, each needed for Wine to run under qemu 7.2:
#   1. private apt lists with i386, and the i386 packages wine32 needs;
#   2. dpkg -x of each into the root;
#   3. zlib1.dll into Wine's DLLs with the builtin marker (a step of libwine's
#      install script, which dpkg -x does not run; user32 needs it);
#   4. the root's own library cache, so the host's /lib32 C library is not
#      taken;
#   5. the emulator fixes library (qemu_fixes.c), 32-bit and a 64-bit twin;
#   6. the loader wrapper: Wine starts its helper processes by executing its
#      own loader again, which the host kernel refuses for 32-bit code; the
#      loader is renamed and a host script in its place starts it under qemu.
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
project=$(cd "$source_dir/../../.." && pwd)
base=${BMI_WINE32_DIR:-$project/build/wine32}
root=$base/root
loader=$root/usr/lib/wine/wine

step() { printf 'wine32: %s\n' "$*" >&2; }
fail() {
  printf 'wine32 setup failed: %s\n' "$*" >&2
  exit 1
}

for tool in qemu-i386 apt-get dpkg ldconfig gcc; do
  command -v "$tool" >/dev/null ||
    fail "$tool is missing (packages.sh installs qemu-user, apt, dpkg, libc-bin, gcc-multilib)"
done
echo 'int main(void){return 0;}' | gcc -m32 -x c - -o /dev/null 2>/dev/null ||
  fail "gcc -m32 cannot link 32-bit code (package gcc-multilib is missing)"

mkdir -p "$base"
exec 8>"$base/.lock"
flock -w 900 8 || fail "another setup holds $base/.lock"

apt_options=(
  -o "Dir::State::Lists=$base/apt/lists"
  -o "Dir::Cache=$base/apt/cache"
  -o "Dir::State::extended_states=$base/apt/extended_states"
  -o APT::Architectures::=amd64 -o APT::Architectures::=i386
  -o Debug::NoLocking=1 -q=2
)

# The 32-bit Wine must be the host's version: its processes talk to the
# host's wineserver. The host's version the packages were chosen for is
# recorded; when the host's Wine changed, everything is fetched and unpacked
# again.
host_version=$(dpkg-query -W -f='${Version}' wine64 2>/dev/null) || fail "the host's wine64 is not installed"
wine32_deb() { ls "$base"/debs/wine32_*_i386.deb 2>/dev/null | head -n 1; }
if [ -f "$base/packages.txt" ] && [ ! -f "$base/host-version" ] && [ -n "$(wine32_deb)" ]; then
  # Made before the version was recorded: the downloaded package tells.
  dpkg-deb -f "$(wine32_deb)" Version >"$base/host-version"
fi
if [ -f "$base/packages.txt" ] && [ "$(cat "$base/host-version" 2>/dev/null)" != "$host_version" ]; then
  step "the host's Wine is $host_version, the 32-bit one was made for $(cat "$base/host-version" 2>/dev/null || echo "an unrecorded version"): made again"
  rm -rf "$base/packages.txt" "$base/host-version" "$base/debs" "$root" "$base/version"
fi

# 1. The package list: every i386 package that installing wine32:i386 on this
# system would bring, and the architecture-independent ones it would add.
if [ ! -f "$base/packages.txt" ]; then
  step "reading Debian's package lists with i386 (private, under $base/apt)"
  mkdir -p "$base/apt/lists/partial" "$base/apt/cache/archives/partial"
  apt-get "${apt_options[@]}" update ||
    fail "apt-get update with the i386 architecture (no network to Debian's mirror?)"
  apt-get "${apt_options[@]}" install -s wine32:i386 >"$base/simulation.txt" 2>&1 ||
    fail "apt-get cannot resolve wine32:i386: $(tail -3 "$base/simulation.txt")"
  {
    awk '/^Inst /{ if ($2 ~ /:i386$/) print $2; else if ($3 !~ /^\[/ && /\[all\]/) print $2 }' \
      "$base/simulation.txt"
    echo libz-mingw-w64
  } >"$base/packages.tmp"
  grep -qx 'wine32:i386' "$base/packages.tmp" || fail "wine32:i386 is not among the packages to fetch"
  echo "$host_version" >"$base/host-version"
  mv "$base/packages.tmp" "$base/packages.txt"
fi

if [ ! -f "$base/debs/.complete" ]; then
  step "downloading $(wc -l <"$base/packages.txt") packages"
  mkdir -p "$base/debs"
  (cd "$base/debs" && apt-get "${apt_options[@]}" download $(cat "$base/packages.txt")) ||
    fail "apt-get download of the i386 packages"
  touch "$base/debs/.complete"
fi

# The 32-bit Wine's own version, which tests/session/wine-session.sh compares with
# the one its 32-bit prefix was made by.
deb=$(wine32_deb)
[ -n "$deb" ] || fail "no wine32 package among the downloaded ones"
version=$(dpkg-deb -f "$deb" Version) || fail "dpkg-deb -f $deb"
[ "$version" = "$host_version" ] || fail "the 32-bit Wine is $version, the host's $host_version: they must be the same"
echo "$version" >"$base/version.tmp" && mv "$base/version.tmp" "$base/version"

# 2. Unpacked into a fresh root; the marker is written last.
if [ ! -f "$root/.unpacked" ]; then
  step "unpacking into $root"
  rm -rf "$root"
  mkdir -p "$root"
  for deb in "$base"/debs/*.deb; do
    dpkg -x "$deb" "$root" || fail "dpkg -x $deb"
  done
  [ -x "$loader" ] || fail "the unpacked packages have no $loader"
  touch "$root/.unpacked"
fi

# 3. zlib1.dll as libwine's install script places it.
dlls=$root/usr/lib/i386-linux-gnu/wine/i386-windows
if [ ! -f "$dlls/zlib1.dll" ]; then
  [ -f "$root/usr/i686-w64-mingw32/lib/zlib1.dll" ] || fail "libz-mingw-w64 gave no i686 zlib1.dll"
  cp "$root/usr/i686-w64-mingw32/lib/zlib1.dll" "$dlls/zlib1.dll.tmp"
  { printf 'Wine builtin DLL'; head -c 16 /dev/zero; } |
    dd of="$dlls/zlib1.dll.tmp" bs=1 seek=64 conv=notrunc status=none
  mv "$dlls/zlib1.dll.tmp" "$dlls/zlib1.dll"
fi

# 4. The root's library cache.
if [ ! -f "$root/etc/ld.so.cache" ] || [ "$root/.unpacked" -nt "$root/etc/ld.so.cache" ]; then
  mkdir -p "$root/etc"
  printf '%s\n' /lib/i386-linux-gnu /usr/lib/i386-linux-gnu /usr/lib/i386-linux-gnu/wine/i386-unix \
    >"$root/etc/ld.so.conf"
  ldconfig -r "$root" 2>/dev/null || fail "ldconfig -r $root"
fi

# 5. The fixes library: lib/i386-linux-gnu/ for emulated processes,
# lib/x86_64-linux-gnu/ (empty) for host ones; LD_PRELOAD names it with $LIB.
for arch in i386 x86_64; do
  library=$base/preload/lib/$arch-linux-gnu/libbmi-qemu-fixes.so
  if [ ! -f "$library" ] || [ "$source_dir/qemu_fixes.c" -nt "$library" ]; then
    mkdir -p "$(dirname "$library")"
    flag=-m64
    [ "$arch" = i386 ] && flag=-m32
    gcc "$flag" -O2 -Wall -Wextra -Werror -shared -fPIC -o "$library.tmp" "$source_dir/qemu_fixes.c" -ldl ||
      fail "compiling $source_dir/qemu_fixes.c for $arch"
    mv "$library.tmp" "$library"
  fi
done

# 6. The loader wrapper. The real loader keeps its folder, so Wine still finds
# its own files beside it.
if ! head -c 4 "$loader" | grep -q '#!'; then
  mv "$loader" "$loader.i386"
fi
cat >"$loader.tmp" <<EOF
#!/bin/sh
# Made by tests/session/wine32/setup.sh: Wine's 32-bit loader under qemu-i386.
exec qemu-i386 -L "$root" -0 "$loader" \\
  -E WINELOADERNOEXEC=1 -E 'LD_PRELOAD=$base/preload/\$LIB/libbmi-qemu-fixes.so' \\
  "$loader.i386" "\$@"
EOF
chmod +x "$loader.tmp"
if ! cmp -s "$loader.tmp" "$loader"; then mv "$loader.tmp" "$loader"; else rm "$loader.tmp"; fi

echo "$loader"
