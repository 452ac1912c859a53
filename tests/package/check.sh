#!/usr/bin/env bash
# Checks the built and installed package as a host developer meets it:
#   check.sh BUILD_DIR PREFIX
# the SONAME, the exported symbols, find_package and pkg-config.
set -euo pipefail
build=$1
prefix=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

libdir=$(find "$prefix" -name 'libkycpuusage.so.0.1.0' -printf '%h\n' | head -n 1)
lib="$libdir/libkycpuusage.so.0.1.0"
[ -f "$lib" ] || { echo "FAIL: libkycpuusage.so.0.1.0 not installed under $prefix"; exit 1; }

soname=$(readelf -d "$lib" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
[ "$soname" = "libkycpuusage.so.0" ] || { echo "FAIL: SONAME is '$soname'"; exit 1; }
echo "ok: SONAME $soname"

# Our exported names, without the typeinfo and vtables the compiler adds.
nm -DC --defined-only "$lib" | awk '{ $1=""; $2=""; sub(/^  /, ""); print }' | grep -v -e '^typeinfo' -e '^vtable' -e '^_' -e '^non-virtual thunk' | sort -u > "$work/exports"
for want in 'KyCpuInfoWnd::showCpuUsage()' 'KyCpuInfoWnd::setMaxInfoWidth(int)' 'KyCpuInfoWnd::totleCpuUsage(QString const&)' \
            'KyCpuInfoWidget::addCpuInfo(float)' 'CKyCpuInfoEx::GetCpuUsage(QQueue<float>&)' 'CKyCpuInfoEx::GetCpuNumber()' \
            'CKyCpuInfoEx::m_nCpuNumber' 'KyMacCpuStatus::KyMacCpuStatus()' 'WriteLog(QString, ...)' 'GetModuleName(QString&)' \
            'KySetSystemRoots(char const*, char const*)'; do
    grep -qxF "$want" "$work/exports" || { echo "FAIL: $want is not exported"; cat "$work/exports"; exit 1; }
done
if grep -E '^(kysys|kyproc)::|kyLogFilePath' "$work/exports"; then
    echo "FAIL: internal names are exported"; exit 1
fi
unexpected=$(grep -vE '^(KyCpuInfoWnd|KyCpuInfoWidget|CKyCpuInfoEx|KyMacCpuStatus)::|^(WriteLog|GetModuleName|KySetSystemRoots|KyProcRoot|KySysRoot)\(' "$work/exports" || true)
if [ -n "$unexpected" ]; then
    echo "FAIL: unexpected exports:"; echo "$unexpected"; exit 1
fi
echo "ok: $(wc -l < "$work/exports") exported names, all ours are public API"

# The headers give the public classes' member types, not the layer's
# constants, status codes, structs or queries.
if grep -rnwE 'KERN_[A-Z_]+|CTL_HW|HW_NCPU|PROCESSOR_[A-Z_]+|CPU_STATE_[A-Z]+|processor_set_load_info|kern_return_t|host_processor_info|vm_deallocate' \
        "$prefix/include/kycpuusage"; then
    echo "FAIL: installed headers carry the system layer's internals"; exit 1
fi
echo "ok: installed headers carry only the public API and its member types"

export QT_QPA_PLATFORM=offscreen
export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

cmake -S "$here/consumer" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/consumer"
echo "ok: find_package(KyCpuUsage) and KyCpuUsage::kycpuusage"

export PKG_CONFIG_PATH="$libdir/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
libs=$(pkg-config --libs kycpuusage)
cflags=$(pkg-config --cflags kycpuusage)
# shellcheck disable=SC2086
c++ -std=c++17 -fPIC $cflags "$here/consumer/main.cpp" -o "$work/pc-consumer" $libs
"$work/pc-consumer"
echo "ok: pkg-config --libs kycpuusage: $libs"
