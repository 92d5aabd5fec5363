#!/bin/sh
# The portable core must link without the C++ runtime's heap, exceptions,
# iostreams or stdio: none of their symbols may be among its undefined ones.
set -eu
library=$1
forbidden='^operator (new|delete)|^(malloc|calloc|realloc|free|__cxa_throw|__cxa_allocate_exception|printf|fprintf|snprintf|sprintf|puts|fputs|fopen|fwrite|fread|stdin|stdout|stderr)$|^std::(ios_base|basic_ostream|basic_istream)'
found=$(nm -C --undefined-only "$library" | sed 's/^ *U //' | grep -E "$forbidden" || true)
if [ -n "$found" ]; then
    echo "the core needs what it must not use:"
    echo "$found"
    exit 1
fi
echo "the core needs no heap, exceptions, iostreams or stdio"
