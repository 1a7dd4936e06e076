// Draws the program's icon and writes it as an .ico: seven square images (16 to 256 pixels),
// 32-bit colour with alpha. A volleyball on a rounded blue tile, drawn with 4x4 supersampling.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

// The colour of one point of the unit square (0..1, y downwards).
Rgba sample(double x, double y)
{
    const double cx = x - 0.5, cy = y - 0.5;
    // Rounded tile.
    const double half = 0.47, radius = 0.16;
    const double qx = std::fabs(cx) - (half - radius), qy = std::fabs(cy) - (half - radius);
    const double outside = std::hypot(std::fmax(qx, 0.0), std::fmax(qy, 0.0)) + std::fmin(std::fmax(qx, qy), 0.0);
    if (outside > radius)
        return {};
    Rgba tile{0.11, 0.33, 0.62, 1.0};
    // Ball: white disc with three curved seams in the tile's colour.
    const double d = std::hypot(cx, cy);
    const double ball = 0.34;
    if (d > ball)
        return tile;
    if (d > ball - 0.025)
        return {0.07, 0.2, 0.4, 1.0};
    const double pi = 3.14159265358979;
    for (int k = 0; k < 3; ++k) {
        const double angle = k * 2.0 * pi / 3.0 + pi / 9.0;
        // A seam: an arc of a circle centred outside the ball, clipped to the ball; the three arcs
        // pass beside the centre without meeting, like the panels of a volleyball.
        const double sx = std::cos(angle) * ball * 1.3, sy = std::sin(angle) * ball * 1.3;
        if (std::fabs(std::hypot(cx - sx, cy - sy) - ball * 0.92) < 0.018)
            return {0.07, 0.2, 0.4, 1.0};
    }
    return {1.0, 0.97, 0.88, 1.0};
}

std::vector<std::uint8_t> image(int size)
{
    // BITMAPINFOHEADER (height doubled: colour plus mask), BGRA rows bottom-up, then the AND mask.
    const int maskRow = ((size + 31) / 32) * 4;
    std::vector<std::uint8_t> out(40 + size * size * 4 + maskRow * size, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, static_cast<std::uint32_t>(size));
    put32(8, static_cast<std::uint32_t>(size * 2));
    out[12] = 1;  // planes
    out[14] = 32; // bits per pixel
    put32(20, static_cast<std::uint32_t>(size * size * 4));
    const int ss = 4;
    for (int row = 0; row < size; ++row) {
        for (int col = 0; col < size; ++col) {
            Rgba acc;
            for (int j = 0; j < ss; ++j)
                for (int i = 0; i < ss; ++i) {
                    const Rgba s = sample((col + (i + 0.5) / ss) / size, (row + (j + 0.5) / ss) / size);
                    acc.r += s.r * s.a;
                    acc.g += s.g * s.a;
                    acc.b += s.b * s.a;
                    acc.a += s.a;
                }
            const double n = ss * ss;
            const double a = acc.a / n;
            auto channel = [&](double premultiplied) {
                return static_cast<std::uint8_t>(a > 0 ? std::lround(255.0 * premultiplied / acc.a) : 0);
            };
            const std::size_t at = 40 + (static_cast<std::size_t>(size - 1 - row) * size + col) * 4;
            out[at + 0] = channel(acc.b);
            out[at + 1] = channel(acc.g);
            out[at + 2] = channel(acc.r);
            out[at + 3] = static_cast<std::uint8_t>(std::lround(255.0 * a));
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon OUTPUT.ico\n");
        return 2;
    }
    const int sizes[] = {16, 24, 32, 48, 64, 128, 256};
    const int count = 7;
    std::vector<std::vector<std::uint8_t>> images;
    for (int s : sizes)
        images.push_back(image(s));

    std::vector<std::uint8_t> file;
    auto put16 = [&](std::uint16_t v) {
        file.push_back(static_cast<std::uint8_t>(v));
        file.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(static_cast<std::uint16_t>(v));
        put16(static_cast<std::uint16_t>(v >> 16));
    };
    put16(0);
    put16(1); // icon
    put16(count);
    std::uint32_t offset = 6 + 16 * count;
    for (int i = 0; i < count; ++i) {
        file.push_back(static_cast<std::uint8_t>(sizes[i] == 256 ? 0 : sizes[i]));
        file.push_back(static_cast<std::uint8_t>(sizes[i] == 256 ? 0 : sizes[i]));
        file.push_back(0); // palette
        file.push_back(0);
        put16(1);  // planes
        put16(32); // bits per pixel
        put32(static_cast<std::uint32_t>(images[i].size()));
        put32(offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& img : images)
        file.insert(file.end(), img.begin(), img.end());

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return out ? 0 : 1;
}
