#!/usr/bin/env bash
# Builds the Debian packages of the build folder $1 with CPack, checks them with lintian and
# dpkg, unpacks them into a scratch root (a real install would change this machine), and starts
# the unpacked program as the menu entry does, for an ordinary user with an empty home.
set -uo pipefail
build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { local what=$1; shift; "$@" || fail "$what"; }

echo "== cpack -G DEB"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack"; exit 1; }
program=$(ls "$work"/out/urokomer_*.deb)
server=$(ls "$work"/out/urokomer-server_*.deb)
[ -f "$program" ] && [ -f "$server" ] || { fail "two packages"; exit 1; }

echo "== control"
depends=$(dpkg-deb -f "$program" Depends)
echo "Depends: $depends"
for lib in libqt6core6 libqt6widgets6 libqt6multimedia6 liblitehtml0 libsqlcipher0 libc6; do
  check "the library scan gives the dependency on $lib" grep -q "$lib (>=" <<<"$depends"
done
check "the program pulls no web engine" bash -c "! grep -qi webengine <<<'$depends'"
check "the server depends on cpp-httplib" grep -q libcpp-httplib <<<"$(dpkg-deb -f "$server" Depends)"
check "the server does not pull the program's GUI" bash -c "! grep -q libqt6widgets6 <<<'$(dpkg-deb -f "$server" Depends)'"

if command -v lintian >/dev/null; then
  echo "== lintian"
  lintian "$program" "$server" 2>&1 | grep -v 'running with root privileges' | tee "$work/lintian.log"
  check "lintian reports no errors" bash -c "! grep -q '^E:' '$work/lintian.log'"
else
  echo "lintian is not installed: not run"
fi

echo "== dpkg -x into a scratch root"
root=$work/root
dpkg -x "$program" "$root" && dpkg -x "$server" "$root" || fail "dpkg -x"
touch "$work/unpacked"
opt=$root/opt/urokomer
check "the program is executable" test -x "$opt/urokomer"
check "the sound helper is executable" test -x "$opt/urokomer_sound"
check "the school server is executable" test -x "$opt/urokomer-server"
for file in data.000 urokomer.ini logo.ico installed.txt sound/2/begin.mp3 sound/2/peremena.mp3 sound/2/end.mp3 \
            local/spisok.ini server-sample/zvonok/spisok.ini; do
  check "/opt/urokomer/$file is installed" test -f "$opt/$file"
done
check "voice files are installed" test -n "$(ls "$opt/sound/1/begin")"
check "no file of the package is writable by others" test -z "$(find "$root" -perm -o+w ! -type l)"
check "nothing of the server package in the user's files" test ! -e "$opt/server"

echo "== the server as a service"
unit=$root/lib/systemd/system/urokomer-server.service
check "the unit is installed" test -f "$unit"
check "the config is a conffile" grep -qx /etc/urokomer-server/urokomer-server.ini \
  <<<"$(dpkg-deb --ctrl-tarfile "$server" | tar -xO ./conffiles)"
check "the config names the served folder" grep -qx 'folder=/var/lib/urokomer-server' \
  "$root/etc/urokomer-server/urokomer-server.ini"
for line in User=urokomer-server ProtectSystem=strict ProtectHome=yes NoNewPrivileges=yes PrivateTmp=yes \
            ReadOnlyPaths=/var/lib/urokomer-server ReadWritePaths=/var/lib/urokomer-server/state; do
  check "the unit says $line" grep -qx "$line" "$unit"
done
check "the package makes its system user" grep -q 'adduser --system' \
  <<<"$(dpkg-deb --ctrl-tarfile "$server" | tar -xO ./postinst)"
check "the package enables nothing" bash -c "! dpkg-deb --ctrl-tarfile '$server' | tar -xO ./postinst | grep -qE '(systemctl|deb-systemd-helper) enable'"
check "the manual page is installed" test -f "$root/usr/share/man/man8/urokomer-server.8.gz"
check "the command is on the admin's path" test "$(readlink "$root/usr/sbin/urokomer-server")" = /opt/urokomer/urokomer-server
if command -v systemd-analyze >/dev/null; then
  # The unit as installed, its command and manual page taken from the scratch root.
  sed "s#/usr/sbin/urokomer-server#$opt/urokomer-server#" "$unit" >"$work/urokomer-server.service"
  MANPATH=$root/usr/share/man systemd-analyze verify "$work/urokomer-server.service" >"$work/verify.log" 2>&1
  check "systemd-analyze verify accepts the unit" test $? -eq 0 -a ! -s "$work/verify.log"
  cat "$work/verify.log"
else
  echo "systemd-analyze is not installed: the unit is not verified"
fi
mkdir -p "$work/served" "$work/state"
sed -e "s#^folder=.*#folder=$work/served#" -e "s#^state-folder=.*#state-folder=$work/state#" \
  "$root/etc/urokomer-server/urokomer-server.ini" >"$work/server.ini"
check "--check-config accepts the shipped settings" "$opt/urokomer-server" --config "$work/server.ini" --check-config
check "--version names the version" grep -q "^urokomer-server $(dpkg-deb -f "$server" Version)$" \
  <<<"$("$opt/urokomer-server" --version)"

echo "== menu entry"
entry=$root/usr/share/applications/urokomer.desktop
check "the menu entry is installed" test -f "$entry"
if command -v desktop-file-validate >/dev/null; then
  check "the menu entry is valid" desktop-file-validate "$entry"
fi
exec_line=$(sed -n 's/^Exec=//p' "$entry")
icon=$(sed -n 's/^Icon=//p' "$entry")
check "the menu entry starts /opt/urokomer/urokomer (it says '$exec_line')" test "$exec_line" = /opt/urokomer/urokomer
check "the menu entry names the program" grep -q '^Name=Урокомер$' "$entry"
for size in 16 32 48 64 256; do
  check "the ${size}px icon '$icon' is in the hicolor theme" \
    test -f "$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
done

echo "== the unpacked program started as the menu starts it, by an ordinary user"
home=$work/home
mkdir -p "$home" "$work/runtime"
as_user=()
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  chown nobody "$home" "$work/runtime"
  chmod 700 "$work/runtime"
  chmod o+x "$work"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
# The menu starts it in the user's home, with no folder set.
(cd "$home" && exec "${as_user[@]}" env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" \
   XDG_RUNTIME_DIR="$work/runtime" "${exec_line/\/opt\/urokomer/$opt}" >"$work/program.log" 2>&1) &
pid=$!
folder=$home/.local/share/urokomer
for _ in $(seq 1 100); do
  grep -qs 'загружена схема' "$folder/urokomer.log" && break
  sleep 0.1
done
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=
check "the program made the user's folder with its settings" test -f "$folder/data.bcs"
for file in data.000 urokomer.ini logo.ico sound/2/begin.mp3 local/spisok.ini; do
  check "the user's folder has $file" test -f "$folder/$file"
done
check "the user's folder has no executables" test -z "$(find "$folder" -type f -perm -u+x)"
if [ ${#as_user[@]} -gt 0 ]; then
  check "the user's folder belongs to the user" test "$(stat -c %U "$folder/data.bcs")" = nobody
fi
check "the log names the user's folder" grep -q "program запуск, папка программы $folder$" "$folder/urokomer.log"
check "the end (SIGTERM, as at log-out) is in the log" grep -q 'program завершение работы$' "$folder/urokomer.log"
check "a scheme was loaded in the user's folder" grep -q "scheme загружена схема $folder/local/" "$folder/urokomer.log"
check "nothing was made in the home besides the user's folders" \
  test -z "$(ls -A "$home" | grep -v -x -e .local -e .config -e .cache)"
check "nothing was written to the installed folder" test -z "$(find "$root" -newer "$work/unpacked")"
if [ "$failures" -ne 0 ]; then
  echo "--- program output"; cat "$work/program.log"
  echo "--- log"; cat "$folder/urokomer.log" 2>/dev/null
  echo "$failures check(s) failed"
  exit 1
fi
echo "all package checks passed"
