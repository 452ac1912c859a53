#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# Checks the built and installed package as a host developer meets it:
#   check.sh BUILD_DIR PREFIX
# the SONAME, the exported symbols, find_package, pkg-config and the
# Designer plugin, under the names of BUILD_DIR's Qt major (the Qt 5 build's
# names end in -qt5, so both builds can share PREFIX).
set -euo pipefail
build=$1
prefix=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

qt=$(sed -n 's/^QT_MAJOR_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
case $qt in
    6) suffix= ;;
    5) suffix=-qt5 ;;
    *) echo "FAIL: $build has no QT_MAJOR_VERSION of 5 or 6 ('$qt')"; exit 1 ;;
esac
name=kycpuusage$suffix
package=KyCpuUsage$suffix
echo "Qt $qt: $name, $package, KyCpuUsage::$name"

libdir=$(find "$prefix" -name "lib$name.so.0.1.0" -printf '%h\n' | head -n 1)
lib="$libdir/lib$name.so.0.1.0"
[ -f "$lib" ] || { echo "FAIL: lib$name.so.0.1.0 not installed under $prefix"; exit 1; }

soname=$(readelf -d "$lib" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
[ "$soname" = "lib$name.so.0" ] || { echo "FAIL: SONAME is '$soname'"; exit 1; }
# The library must use its own Qt major, and only that one.
if readelf -d "$lib" | grep -q "libQt$((11 - qt))"; then
    echo "FAIL: lib$name links the other Qt major"; exit 1
fi
echo "ok: SONAME $soname"

# Our exported names, without the typeinfo and vtables the compiler adds.
nm -DC --defined-only "$lib" | awk '{ $1=""; $2=""; sub(/^  /, ""); print }' | grep -v -e '^typeinfo' -e '^vtable' -e '^_' -e '^non-virtual thunk' | sort -u > "$work/exports"
for want in 'KyCpuInfoWnd::showCpuUsage()' 'KyCpuInfoWnd::setMaxInfoWidth(int)' 'KyCpuInfoWnd::totleCpuUsage(QString const&)' \
            'KyCpuInfoWidget::addCpuInfo(float)' 'CKyCpuInfoEx::GetCpuUsage(QQueue<float>&)' 'CKyCpuInfoEx::GetCpuNumber()' \
            'CKyCpuInfoEx::m_nCpuNumber' 'KyMacCpuStatus::KyMacCpuStatus()' 'WriteLog(QString, ...)' 'GetModuleName(QString&)' \
            'KySetSystemRoots(char const*, char const*)' 'KyCpuModelName[abi:cxx11]()' 'KyFleetCpuWnd::setSource(QUrl const&)' \
            'KyCpuUsageModel::refresh()' 'KyFleetRowsModel::rowOf(QString const&) const' 'KyPaintCpuCell(QPainter&, QSize const&, QList<float> const&, bool)' \
            'KyInstallTranslator(QString const&)'; do
    grep -qxF "$want" "$work/exports" || { echo "FAIL: $want is not exported"; cat "$work/exports"; exit 1; }
done
if grep -E '^(kysys|kyproc|kyfleet)::|::Private::|kyLogFilePath' "$work/exports"; then
    echo "FAIL: internal names are exported"; exit 1
fi
unexpected=$(grep -vE '^(KyCpuInfoWnd|KyCpuInfoWidget|KyFleetCpuWnd|KyFleetSource|KyFleetRowsModel|CKyCpuInfoEx|KyMacCpuStatus|KyCpuUsageModel)::|^(WriteLog|GetModuleName|KySetSystemRoots|KyProcRoot|KySysRoot|KyCpuModelName|KyPaintCpuCell|KyAppendCpuSample|KyCpuSampleChangesCell|KyInstallTranslator)(\[abi:cxx11\])?\(' "$work/exports" || true)
if [ -n "$unexpected" ]; then
    echo "FAIL: unexpected exports:"; echo "$unexpected"; exit 1
fi
echo "ok: $(wc -l < "$work/exports") exported names, all ours are public API"

# The headers give the public classes' member types, not the layer's
# constants, status codes, structs or queries.
if grep -rnwE 'KERN_[A-Z_]+|CTL_HW|HW_NCPU|PROCESSOR_[A-Z_]+|CPU_STATE_[A-Z]+|processor_set_load_info|kern_return_t|host_processor_info|vm_deallocate' \
        "$prefix/include/$name"; then
    echo "FAIL: installed headers carry the system layer's internals"; exit 1
fi
echo "ok: installed headers carry only the public API and its member types"
# Where the dynamic loader finds our library for the given binary.
found_lib() { ldd "$1" | awk -v n="lib$name.so.0" '$1 == n && $3 != "not" { print $3 }' | xargs -r realpath; }
real_lib=$(realpath "$lib")

export QT_QPA_PLATFORM=offscreen
export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

cmake -S "$here/consumer" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" -DKY_PACKAGE="$package" >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/consumer"
# It ran against this build's library, not the other major's.
[ "$(found_lib "$work/cmake/consumer")" = "$real_lib" ] || { echo "FAIL: consumer does not use $lib"; ldd "$work/cmake/consumer"; exit 1; }
echo "ok: find_package($package) and KyCpuUsage::$name"

# Qt Network is the library's own business: no installed header needs it, so
# neither the CMake package nor pkg-config may make a host link it.
links_network() { readelf -d "$1" | grep -q "NEEDED.*libQt${qt}Network"; }
# (CMake's own IMPORTED_LINK_DEPENDENT_LIBRARIES may name it: that only
# helps the linker find the library's dependencies, it links nothing.)
if grep -rnE "(INTERFACE_LINK_LIBRARIES|find_dependency).*Network" "$libdir/cmake/$package/"; then
    echo "FAIL: the CMake package makes hosts link Qt Network"; exit 1
fi
links_network "$work/cmake/consumer" && { echo "FAIL: the find_package consumer links Qt Network"; exit 1; }

export PKG_CONFIG_PATH="$libdir/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
libs=$(pkg-config --libs "$name")
cflags=$(pkg-config --cflags "$name")
# shellcheck disable=SC2086
c++ -std=c++17 -fPIC $cflags "$here/consumer/main.cpp" -o "$work/pc-consumer" $libs
"$work/pc-consumer"
case " $libs " in *Network*) echo "FAIL: pkg-config --libs $name names Qt Network: $libs"; exit 1 ;; esac
links_network "$work/pc-consumer" && { echo "FAIL: the pkg-config consumer links Qt Network"; exit 1; }
links_network "$lib" || { echo "FAIL: lib$name does not link Qt Network itself"; exit 1; }
echo "ok: pkg-config --libs $name: $libs"

# The Designer plugin, when the build made one, finds the library it was
# installed with from where it lies.
if [ -n "$(find "$build/plugins/designer" -name "libkycpuusage-designer$suffix.so" 2>/dev/null)" ]; then
    plugin=$(find "$prefix" -path "*/qt$qt/plugins/designer/libkycpuusage-designer$suffix.so" | head -n 1)
    [ -n "$plugin" ] || { echo "FAIL: libkycpuusage-designer$suffix.so not under a qt$qt/plugins/designer folder of $prefix"; exit 1; }
    [ "$(LD_LIBRARY_PATH= found_lib "$plugin")" = "$real_lib" ] \
        || { echo "FAIL: $plugin does not find $lib by itself"; ldd "$plugin"; exit 1; }
    echo "ok: Designer plugin ${plugin#"$prefix"/}"
fi
