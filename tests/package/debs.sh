#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# The Debian packages as a distribution user meets them, as root:
#   debs.sh OUT_DIR
# builds them from a scratch copy of the tree in OUT_DIR (the .debs land
# there), holds lintian to no error and no warning, installs them with
# apt-get, builds a host against /usr with find_package and with
# pkg-config for each Qt major, runs it and a QML scene of each QML module
# offscreen, imports the Python modules and runs their tests and example,
# and purges the packages again, also when a step fails.
set -euo pipefail
out=$1
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)

rm -rf "$out"
mkdir -p "$out/libkycpuusage"
(cd "$src" && git ls-files -co --exclude-standard -z | tar --null -T - -cf -) | tar -xf - -C "$out/libkycpuusage"
(cd "$out/libkycpuusage" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -b -us -uc >"$out/build.log" 2>&1) \
    || { tail -n 60 "$out/build.log"; echo "FAIL: the package build failed (log: $out/build.log)"; exit 1; }
changes=$(ls "$out"/*.changes)
echo "ok: built $(cd "$out" && ls -- *.deb | grep -vc dbgsym) packages"

lintian --fail-on error,warning "$changes"
echo "ok: lintian, no error and no warning"

# The debug symbols are not what a user installs.
mapfile -t debs < <(ls "$out"/*.deb | grep -v -- -dbgsym_)
mapfile -t names < <(for d in "${debs[@]}"; do dpkg-deb -f "$d" Package; done)
purge() { DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${names[@]}" >/dev/null; }
trap purge EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${debs[@]}" >/dev/null
echo "ok: installed ${names[*]}"

export QT_QPA_PLATFORM=offscreen
for qt in 6 5; do
    suffix=; [ "$qt" = 5 ] && suffix=-qt5
    name=kycpuusage$suffix
    work="$out/consumer-qt$qt"
    # Nothing but /usr: no prefix path, no library path.
    env -u CMAKE_PREFIX_PATH -u LD_LIBRARY_PATH -u PKG_CONFIG_PATH \
        cmake -S "$here/consumer" -B "$work/cmake" -DKY_PACKAGE="KyCpuUsage$suffix" >/dev/null
    cmake --build "$work/cmake" >/dev/null
    "$work/cmake/consumer"
    # shellcheck disable=SC2046
    c++ -std=c++17 -fPIC $(pkg-config --cflags "$name") "$here/consumer/main.cpp" -o "$work/pc-consumer" \
        $(pkg-config --libs "$name")
    "$work/pc-consumer"
    for bin in "$work/cmake/consumer" "$work/pc-consumer"; do
        # (grep reads ldd's answer whole: with pipefail, an early exit of
        # grep -q would fail the pipe.)
        grep -qE "lib$name.so.0 => (/usr)?/lib/" <<<"$(ldd "$bin")" \
            || { echo "FAIL: $bin does not use the packaged lib$name"; ldd "$bin"; exit 1; }
    done
    echo "ok: Qt $qt host built against /usr with find_package(KyCpuUsage$suffix) and pkg-config $name"
    plugin=$(dpkg -L "libkycpuusage$suffix-designer" | grep "/qt$qt/plugins/designer/.*\.so$")
    grep -qE "lib$name.so.0 => (/usr)?/lib/" <<<"$(ldd "$plugin")" \
        || { echo "FAIL: $plugin does not find the packaged lib$name"; ldd "$plugin"; exit 1; }
    echo "ok: Designer plugin $plugin"
done

# The QML modules load from the system's QML folders.
bash "$here/../quick/run_consumer.sh" "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
# Each carries the type description its qmldir names, for qmllint and Qt
# Creator.
for pkg in qml-module-kycpuusage qml6-module-kycpuusage; do
    files=$(dpkg -L "$pkg")
    grep -q '/KyCpuUsage/plugins\.qmltypes$' <<<"$files" || { echo "FAIL: $pkg has no plugins.qmltypes"; exit 1; }
    grep -qx 'typeinfo plugins.qmltypes' "$(grep '/KyCpuUsage/qmldir$' <<<"$files")" \
        || { echo "FAIL: $pkg's qmldir names no plugins.qmltypes"; exit 1; }
done
echo "ok: both QML packages carry plugins.qmltypes"

# The Python modules, from the system's folders only, in the system's
# interpreter (not a private one first on PATH): each imports from
# dist-packages over the packaged library, passes the pytest suite, and
# the PyQt 6 example runs in a real window under Xvfb.
python=/usr/bin/python3
for module in kycpuusage kycpuusage_qt5; do
    file=$(env -u PYTHONPATH -u LD_LIBRARY_PATH "$python" -c "import $module; print($module.__file__)")
    case $file in
        /usr/lib/python3/dist-packages/$module.*) ;;
        *) echo "FAIL: $module imports from $file"; exit 1 ;;
    esac
    lib=kycpuusage; [ "$module" = kycpuusage_qt5 ] && lib=kycpuusage-qt5
    grep -qE "lib$lib.so.0 => (/usr)?/lib/" <<<"$(ldd "$file")" \
        || { echo "FAIL: $file does not use the packaged lib$lib"; ldd "$file"; exit 1; }
    echo "ok: import $module from $file"
    (cd "$out" && env -u PYTHONPATH -u LD_LIBRARY_PATH KY_PYTHON_MODULE=$module PYTHONDONTWRITEBYTECODE=1 \
        "$python" -m pytest -p no:cacheprovider -q "$src/tests/python")
done
(cd "$out" && env -u PYTHONPATH -u LD_LIBRARY_PATH -u QT_QPA_PLATFORM \
    xvfb-run -a -s "-screen 0 1024x768x24" "$python" "$src/examples/python/meter.py" "$out/meter-python.png" >/dev/null)
[ -s "$out/meter-python.png" ] || { echo "FAIL: the Python example saved no screenshot"; exit 1; }
echo "ok: the Python example ran under Xvfb and saved $out/meter-python.png"

purge
trap - EXIT
if dpkg-query -W -f='${Status}\n' "${names[@]}" 2>/dev/null | grep -q 'install ok installed'; then
    echo "FAIL: packages are still installed after the purge"; exit 1
fi
echo "ok: purged"
