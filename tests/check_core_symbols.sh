#!/bin/sh
# The portable core must link without the C++ runtime's heap, exceptions,
# iostreams or stdio: none of their symbols may be among its undefined ones.
set -eu
library=$1
forbidden='operator new|operator delete|malloc|calloc|realloc|free$|__cxa_throw|__cxa_allocate_exception|std::ios_base|std::basic_ostream|std::basic_istream|printf|puts|fopen|fwrite|fputs|stdout|stderr'
found=$(nm -C --undefined-only "$library" | sed 's/^ *U //' | grep -E "$forbidden" || true)
if [ -n "$found" ]; then
    echo "the core needs what it must not use:"
    echo "$found"
    exit 1
fi
echo "the core needs no heap, exceptions, iostreams or stdio"
