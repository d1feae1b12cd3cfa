#!/usr/bin/env bash
# The program's package installed for real into a throw-away root: dpkg -i with the questions
# answered beforehand (debconf-set-selections), dpkg-reconfigure asking them again, and the
# purge. The root lives in a mount namespace of its own: its /usr is an overlay on this
# machine's (the tools that dpkg and debconf run inside it), and nothing is written outside
# the test's folder. The installed program is started in it by an ordinary user and follows
# a reference school server on a loopback address, as the answers said.
#
#   test_debconf_install.sh BUILD_FOLDER
set -uo pipefail

if [ "${1:-}" != --inside ]; then
  build=$1
  for tool in cpack dpkg debconf-set-selections unshare chroot; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  [ "$(id -u)" -eq 0 ] || { echo "SKIP: a throw-away root with dpkg needs root (chroot, mounts)"; exit 77; }
  unshare -m true 2>/dev/null || { echo "SKIP: no mount namespace can be made here"; exit 77; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  echo "== cpack -G DEB"
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
  unshare -m --propagation private "$0" --inside "$work" "$(ls "$work"/out/urokomer_*.deb)" "$build/tools/urokomer-server"
  exit $?
fi

work=$2
deb=$3
server_binary=$4
root=$work/root
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { local what=$1; shift; "$@" || fail "$what"; }
server_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
}
trap cleanup EXIT

echo "== a throw-away root"
mkdir -p "$root/usr" "$work/upper" "$work/overlay-work"
mount -t overlay overlay -o "lowerdir=/usr,upperdir=$work/upper,workdir=$work/overlay-work" "$root/usr" \
  || { echo "SKIP: no overlay file system can be mounted here"; exit 77; }
for folder in bin sbin lib lib64; do
  [ -e "/$folder" ] && ln -s "usr/$folder" "$root/$folder"
done
mkdir -p "$root"/{etc,proc,dev,run,tmp,home/pupil} "$root"/var/{log,cache/debconf} "$root"/var/lib/dpkg/{info,updates,triggers}
chmod 1777 "$root/tmp"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available" "$root/dev/null"
mount --bind /dev/null "$root/dev/null"
mount --rbind /proc "$root/proc"
# What the tools and the program look up in /etc: debconf's settings, the alternatives behind
# commands, the users.
cp /etc/debconf.conf "$root/etc/"
cp -a /etc/alternatives "$root/etc/"
printf '%s\n' 'root:x:0:0:root:/root:/bin/sh' 'pupil:x:1000:1000::/home/pupil:/bin/sh' >"$root/etc/passwd"
printf '%s\n' 'root:x:0:' 'pupil:x:1000:' >"$root/etc/group"
chown 1000:1000 "$root/home/pupil"
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
in_root() { chroot "$root" "$@"; }
conf=$root/etc/urokomer/urokomer.conf
question="Take the bell schemes from the school's server?"

echo "== a reference school server on loopback"
mkdir -p "$work/served"
dpkg-deb -x "$deb" "$work/unpacked"
cp -r "$work/unpacked/opt/urokomer/local" "$work/served/zvonok"
"$server_binary" --folder "$work/served" --listen 127.0.0.1 --tcp-port 0 --http-port 0 --user uchitel \
  --password test-password --charset windows-1251 >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 1 100); do
  grep -qs '^http-port ' "$work/server.out" && break
  sleep 0.1
done
tcp_port=$(sed -n 's/^tcp-port //p' "$work/server.out")
[ -n "$tcp_port" ] || { cat "$work/server.err"; fail "the school server started"; exit 1; }

echo "== dpkg -i with the answers given beforehand"
printf '%s\n' 'urokomer urokomer/server_mode boolean true' 'urokomer urokomer/server_address string 127.0.0.1' \
  "urokomer urokomer/server_port string $tcp_port" | in_root debconf-set-selections
# An interactive frontend on an empty input: a question asked would show in the output.
DEBIAN_FRONTEND=teletype dpkg --root="$root" --force-depends -i "$deb" </dev/null >"$work/install.log" 2>&1
check "dpkg -i succeeded" test $? -eq 0
check "the package is installed" test "$(in_root dpkg-query -W -f='${Status}' urokomer)" = "install ok installed"
check "no question was asked" bash -c "! grep -qF \"$question\" '$work/install.log'"
check "urokomer.conf sets server mode" grep -qx 'server_mode = yes' "$conf"
check "urokomer.conf holds the address" grep -qx 'server_address = 127.0.0.1' "$conf"
check "urokomer.conf holds the port" grep -qx "server_port = $tcp_port" "$conf"
check "urokomer.conf is readable by every account" test "$(stat -c %a "$conf")" = 644
check "urokomer.conf is the scripts' file, no conffile of dpkg" \
  test -z "$(in_root dpkg-query -W -f='${Conffiles}' urokomer)"
check "the manual page is installed" test -f "$root/usr/share/man/man5/urokomer.conf.5.gz"

echo "== an account on the computer follows the server"
home=/home/pupil
(exec chroot --userspec=1000:1000 "$root" env -i HOME=$home PATH=/usr/bin:/bin XDG_RUNTIME_DIR=/tmp \
   QT_QPA_PLATFORM=offscreen /opt/urokomer/urokomer >"$work/program.log" 2>&1) &
program_pid=$!
log=$root$home/.local/share/urokomer/urokomer.log
for _ in $(seq 1 150); do
  grep -qs "загружена схема $home/.local/share/urokomer/server/" "$log" && break
  sleep 0.1
done
kill "$program_pid" 2>/dev/null; wait "$program_pid" 2>/dev/null; program_pid=
check "the user's program loaded a scheme of the server" \
  grep -qs "загружена схема $home/.local/share/urokomer/server/" "$log"

echo "== dpkg-reconfigure asks again"
# The admin changed the address by hand and added a setting of their own; a reconfiguration
# that asks nothing (as an upgrade) writes back what the file says.
sed -i 's/^server_address = .*/server_address = 10.20.30.40/' "$conf"
echo 'music_in_breaks = no' >>"$conf"
DEBIAN_FRONTEND=noninteractive in_root dpkg-reconfigure urokomer >"$work/reconfigure.log" 2>&1
check "the address edited by hand is kept" grep -qx 'server_address = 10.20.30.40' "$conf"
check "the admin's own line is kept" grep -qx 'music_in_breaks = no' "$conf"
# A wrong address is asked again, with a note.
printf 'yes\n10.0.0.256\n10.0.0.9\n4001\n' | DEBIAN_FRONTEND=teletype in_root dpkg-reconfigure urokomer \
  >"$work/reconfigure.log" 2>&1
check "dpkg-reconfigure asked the question" grep -qF "$question" "$work/reconfigure.log"
check "a wrong address is refused with a note" grep -qF "The value is not valid" "$work/reconfigure.log"
check "the new address is written" grep -qx 'server_address = 10.0.0.9' "$conf"
check "the new port is written" grep -qx 'server_port = 4001' "$conf"
check "each key stands once" test "$(grep -c '^server_' "$conf")" -eq 3
# An input that ends before the answers does not keep the questions going round.
printf 'yes\n' | DEBIAN_FRONTEND=teletype timeout 60 chroot "$root" dpkg-reconfigure urokomer >"$work/reconfigure.log" 2>&1
check "an input that ends ends the questions" test $? -ne 124
# In Russian, and without server mode: the three keys are taken out, the admin's line stays.
printf 'no\n' | LANGUAGE=ru LC_ALL=C.UTF-8 DEBIAN_FRONTEND=teletype in_root dpkg-reconfigure urokomer \
  >"$work/reconfigure.log" 2>&1
russian="Загружать расписание звонков с сервера школы?"
# debconf shows a translation in the terminal's encoding with Text::Iconv (debconf-i18n);
# without it, it still keeps the translation it loaded.
if in_root perl -MText::Iconv -e 1 2>/dev/null; then
  check "the question is asked in Russian" grep -qF "$russian" "$work/reconfigure.log"
else
  echo "debconf-i18n is not installed: the Russian question is looked for in debconf's templates"
  check "debconf holds the Russian question" grep -qF "$russian" "$root/var/cache/debconf/templates.dat"
fi
check "without server mode no key of the server is set" test "$(grep -c '^server_' "$conf")" -eq 0
check "the admin's own line is still kept" grep -qx 'music_in_breaks = no' "$conf"

echo "== dpkg --purge"
dpkg --root="$root" --purge urokomer >"$work/purge.log" 2>&1
check "dpkg --purge succeeded" test $? -eq 0
check "the purge removed urokomer.conf and its folder" test ! -e "$root/etc/urokomer"
check "the purge forgot the answers" test -z "$(in_root debconf-show urokomer 2>/dev/null)"

if [ "$failures" -ne 0 ]; then
  for file in install reconfigure purge program; do
    echo "--- $file.log"; cat "$work/$file.log" 2>/dev/null
  done
  echo "--- urokomer.conf"; cat "$conf" 2>/dev/null
  echo "--- the user's log"; cat "$log" 2>/dev/null
  echo "$failures check(s) failed"
  exit 1
fi
echo "all install checks passed"
