// Packs a .COM image behind the unpacking start of support/dos/unpack.asm,
// so that a program larger than the file may be carries its image
// compressed:
//
//     pack_com UNPACK.BIN IMAGE.BIN OUT.COM
//
// The stream is the one unpack.asm reads: control bits (0 a literal byte,
// 1 a copy of earlier output), eight to a byte, the highest first, each
// control byte placed where the first of its bits is needed; a copy's
// length and the high byte of its distance less one in interlaced Elias
// gamma, then the distance's low byte. The copies are chosen for the
// fewest bits overall (a shortest path over the image's positions).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes read(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

int gamma_bits(unsigned value)
{
    int bits = 1;
    while (value > 1) {
        value >>= 1;
        bits += 2;
    }
    return bits;
}

int copy_bits(unsigned length, unsigned distance)
{
    return 1 + gamma_bits(length - 1) + gamma_bits(((distance - 1) >> 8) + 1) + 8;
}

class Stream {
public:
    void bit(bool value)
    {
        if (used_ == 8) {
            control_ = bytes_.size();
            bytes_.push_back(0);
            used_ = 0;
        }
        if (value)
            bytes_[control_] |= static_cast<std::uint8_t>(0x80 >> used_);
        ++used_;
    }
    void byte(std::uint8_t value) { bytes_.push_back(value); }
    void gamma(unsigned value)
    {
        int top = 31;
        while (!(value >> top & 1))
            --top;
        for (int i = top - 1; i >= 0; --i) {
            bit(true);
            bit(value >> i & 1);
        }
        bit(false);
    }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
    std::size_t control_ = 0;
    int used_ = 8;
};

Bytes pack(const Bytes& image)
{
    const std::size_t n = image.size();
    constexpr std::size_t window = 65536;
    constexpr int candidates = 512;
    // Earlier positions with the same two bytes, the latest first.
    std::vector<std::int32_t> previous(n, -1);
    std::vector<std::int32_t> latest(65536, -1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        unsigned key = image[i] | image[i + 1] << 8;
        previous[i] = latest[key];
        latest[key] = static_cast<std::int32_t>(i);
    }
    // cost[i]: the fewest bits for image[i..]; choice: a copy's length
    // and distance, or length 1 for a literal.
    std::vector<std::uint64_t> cost(n + 1, 0);
    std::vector<std::uint32_t> length(n, 1), distance(n, 0);
    for (std::size_t i = n; i-- > 0;) {
        cost[i] = 9 + cost[i + 1];
        int looked = 0;
        for (std::int32_t j = previous[i]; j >= 0 && looked < candidates && i - j <= window;
             j = previous[j], ++looked) {
            std::size_t longest = 0;
            while (i + longest < n && image[j + longest] == image[i + longest] && longest < 65535)
                ++longest;
            auto d = static_cast<unsigned>(i - j);
            // Every length up to 64; beyond, only the longest.
            for (std::size_t l = 2; l <= longest; l = l < 64 || l == longest ? l + 1 : longest) {
                std::uint64_t c = copy_bits(static_cast<unsigned>(l), d) + cost[i + l];
                if (c < cost[i]) {
                    cost[i] = c;
                    length[i] = static_cast<std::uint32_t>(l);
                    distance[i] = d;
                }
            }
        }
    }
    Stream stream;
    for (std::size_t i = 0; i < n; i += length[i]) {
        if (length[i] == 1) {
            stream.bit(false);
            stream.byte(image[i]);
        } else {
            stream.bit(true);
            stream.gamma(length[i] - 1);
            stream.gamma(((distance[i] - 1) >> 8) + 1);
            stream.byte(static_cast<std::uint8_t>((distance[i] - 1) & 0xFF));
        }
    }
    return stream.bytes();
}

void put_word(Bytes& bytes, std::size_t at, std::size_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: pack_com UNPACK.BIN IMAGE.BIN OUT.COM\n");
        return 2;
    }
    Bytes stub = read(argv[1]);
    Bytes image = read(argv[2]);
    if (stub.size() < 10 || image.empty() || 0x100 + image.size() > 0xFE00) {
        std::fprintf(stderr, "pack_com: no unpacking start, or an image that does not fit a segment\n");
        return 1;
    }
    Bytes out = stub;
    Bytes packed = pack(image);
    out.insert(out.end(), packed.begin(), packed.end());
    std::size_t image_end = 0x100 + image.size();
    std::size_t copy_segment = (image_end + 15) / 16;
    std::size_t packed_end = 0x100 + out.size();
    put_word(out, 3, image_end);
    put_word(out, 5, copy_segment);
    put_word(out, 7, copy_segment + (packed_end + 15) / 16);
    put_word(out, 9, packed_end);
    std::ofstream file(argv[3], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) {
        std::fprintf(stderr, "pack_com: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
