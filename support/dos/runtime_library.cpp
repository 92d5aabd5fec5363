// The few pieces of the C and C++ libraries the freestanding core still
// calls, and the compiler may call for copies and fills.
#include <cstddef>

extern "C" [[noreturn]] void end_after_arithmetic_fault();

extern "C" {

void* memchr(const void* bytes, int value, std::size_t length)
{
    auto p = static_cast<const unsigned char*>(bytes);
    for (; length > 0; --length, ++p)
        if (*p == static_cast<unsigned char>(value))
            return const_cast<unsigned char*>(p);
    return nullptr;
}

int memcmp(const void* left, const void* right, std::size_t length)
{
    auto p = static_cast<const unsigned char*>(left);
    auto q = static_cast<const unsigned char*>(right);
    for (; length > 0; --length, ++p, ++q)
        if (*p != *q)
            return *p - *q;
    return 0;
}

void* memcpy(void* to, const void* from, std::size_t length)
{
    auto p = static_cast<unsigned char*>(to);
    auto q = static_cast<const unsigned char*>(from);
    while (length-- > 0)
        *p++ = *q++;
    return to;
}

void* memmove(void* to, const void* from, std::size_t length)
{
    auto p = static_cast<unsigned char*>(to);
    auto q = static_cast<const unsigned char*>(from);
    if (p < q) {
        while (length-- > 0)
            *p++ = *q++;
    } else {
        while (length-- > 0)
            p[length] = q[length];
    }
    return to;
}

void* memset(void* to, int value, std::size_t length)
{
    auto p = static_cast<unsigned char*>(to);
    while (length-- > 0)
        *p++ = static_cast<unsigned char>(value);
    return to;
}

std::size_t strlen(const char* text)
{
    std::size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

}  // extern "C"

// The core never indexes past a string's end; should the library's check
// ever fire, the run ends as after any fault.
namespace std {
void __throw_out_of_range_fmt(const char*, ...)
{
    end_after_arithmetic_fault();
}
}  // namespace std
