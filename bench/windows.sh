#!/bin/sh
# Measures ROSTRUM.EXE and checks its target: at most 48 KiB on disk.
# Also tells TOPTEN.EXE's size and the system libraries ROSTRUM.EXE
# imports. Needs what the Windows build needs (mingw-w64, posix model).
#
#     bench/windows.sh
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench-windows"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DROSTRUM_TESTS=OFF -DROSTRUM_DOS=OFF \
    -DROSTRUM_WINDOWS=ON >/dev/null
cmake --build "$build" -j8 --target rostrum_windows >/dev/null
size=$(stat -c %s "$build/windows/ROSTRUM.EXE")
echo "ROSTRUM.EXE on disk: $size bytes"
echo "TOPTEN.EXE on disk: $(stat -c %s "$build/windows/TOPTEN.EXE") bytes"
echo "ROSTRUM.EXE imports: $(x86_64-w64-mingw32-objdump -p "$build/windows/ROSTRUM.EXE" |
    sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u | tr '\n' ' ')"
if [ "$size" -le 49152 ]; then
    echo "  ok    size on disk $size <= 49152"
else
    echo "  FAIL  size on disk $size <= 49152"
    exit 1
fi
