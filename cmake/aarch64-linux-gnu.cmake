# The Linux programs for arm64 (a Raspberry Pi board running Debian), built
# on an amd64 Debian machine:
#
#   cmake -S . -B build-arm64 -DROSTRUM_DOS=OFF \
#     -DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/aarch64-linux-gnu.cmake
#
# The compiler is clang with lld over Debian's arm64 multiarch libraries
# (libc6-dev:arm64, libstdc++-12-dev:arm64, libgcc-12-dev:arm64,
# libncurses-dev:arm64, libgtest-dev:arm64; libstdc++6:arm64 for the test
# programs). Not g++-aarch64-linux-gnu: Debian 12 will not install it beside
# g++-multilib, which ROSTRUM.COM needs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
# The arm64 libraries and their CMake packages (GTest) live in
# /usr/lib/aarch64-linux-gnu, beside the amd64 ones.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_EXE_LINKER_FLAGS_INIT -fuse-ld=lld)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -fuse-ld=lld)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -fuse-ld=lld)

# The tests run under qemu's user-mode emulator. The dynamic test programs
# find their loader and libraries in the multiarch directories, so qemu is
# given no -L (nor QEMU_LD_PREFIX): with one, qemu 7.2 hangs in every fork
# of a dynamic program. The programs the tests start are run by the kernel
# through binfmt_misc and Debian's qemu-aarch64 entry.
find_program(ROSTRUM_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ROSTRUM_QEMU_AARCH64})

# Build tools (strace, tmux, tic, groff, ...) are the machine's own; headers
# and libraries are arm64's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
