// Built with floating-point contraction off (see the core's CMakeLists): a multiply and an add are never
// fused, so every variant rounds each step exactly as the plain one does.
#include "Forecasting/ShapeKernel.hpp"

#include <algorithm>
#include <cstring>

namespace quorla::ShapeKernel {
namespace {

constexpr auto N = kPoints;

// Eight doubles; the compiler maps them onto whatever vector registers the calling variant allows.
using Lanes = double __attribute__((vector_size(kLanes * sizeof(double))));
using LaneMask = long long __attribute__((vector_size(kLanes * sizeof(long long))));
static_assert(kLanes == 8);

// G rows at a time, each lane's sum running from the first point to the last.
template <std::size_t G>
[[gnu::always_inline]] inline void tileBody(const Tile& tile, LaneBest* best, double* dots) {
    Lanes qq;
    std::memcpy(&qq, tile.qq, sizeof qq);
    Lanes bestSquared;
    LaneMask from, to;
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
        bestSquared[lane] = best[lane].squared;
        from[lane] = tile.from[lane];
        to[lane] = tile.to[lane];
    }
    for (std::size_t r = tile.begin; r < tile.end; r += G) {
        const std::size_t count = std::min(G, tile.end - r);
        const double* rows[G];
        // A short last group repeats its last row; the repeats are not used.
        for (std::size_t g = 0; g < G; ++g) rows[g] = tile.rows + (r + std::min(g, count - 1)) * N;
        Lanes sums[G];
        for (std::size_t g = 0; g < G; ++g) sums[g] = Lanes{};
        for (std::size_t i = 0; i < N; ++i) {
            Lanes query;
            std::memcpy(&query, tile.queries + i * kLanes, sizeof query);
            for (std::size_t g = 0; g < G; ++g) sums[g] = sums[g] + query * rows[g][i];
        }
        for (std::size_t g = 0; g < count; ++g) {
            const std::size_t row = r + g;
            if (dots) std::memcpy(dots + (row - tile.begin) * kLanes, &sums[g], sizeof sums[g]);
            const double norm = tile.norms[row];
            const Lanes squared = (qq + norm) - 2.0 * sums[g];
            const LaneMask index = LaneMask{} + static_cast<long long>(row);
            // A window can only be better when its squared difference is smaller (or not a number).
            const LaneMask maybe = (index >= from) & (index < to) & ~(squared >= bestSquared);
            bool any = false;
            for (std::size_t lane = 0; lane < kLanes; ++lane) any |= maybe[lane] != 0;
            if (!any) continue;
            for (std::size_t lane = 0; lane < kLanes; ++lane) {
                if (!maybe[lane]) continue;
                const double distance = shapeDistance(tile.qq[lane], norm, sums[g][lane]);
                if (!(distance < best[lane].distance)) continue;
                best[lane] = {distance, squared[lane], static_cast<std::int64_t>(row)};
                bestSquared[lane] = squared[lane];
            }
        }
    }
}

void scorePlain(const Tile& tile, LaneBest* best, double* dots) { tileBody<2>(tile, best, dots); }

#if defined(__x86_64__)
[[gnu::target("avx2")]] void scoreAvx2(const Tile& tile, LaneBest* best, double* dots) {
    tileBody<4>(tile, best, dots);
}
[[gnu::target("avx512f")]] void scoreAvx512(const Tile& tile, LaneBest* best, double* dots) {
    tileBody<8>(tile, best, dots);
}
#endif

} // namespace

std::string label(Variant variant) {
    switch (variant) {
    case Variant::plain: return "plain";
    case Variant::avx2: return "AVX2";
    case Variant::avx512: return "AVX-512";
    }
    return "plain";
}

std::vector<Variant> available() {
    std::vector<Variant> variants{Variant::plain};
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) variants.push_back(Variant::avx2);
    if (__builtin_cpu_supports("avx512f")) variants.push_back(Variant::avx512);
#endif
    return variants;
}

Variant widest() {
    static const Variant variant = available().back();
    return variant;
}

double shapeDistance(double qq, double squaredNorm, double dot) {
    const double d = qq + squaredNorm - 2 * dot;
    return d >= 0 ? d / static_cast<double>(N) : 0;
}

double dot(const double* shape, const double* query) {
    double sum = 0;
    for (std::size_t i = 0; i < N; ++i) sum = sum + shape[i] * query[i];
    return sum;
}

void rowDots(const double* rows, std::size_t count, const double* query, double* out) {
    std::size_t k = 0;
    // Four rows at a time keep four independent sums in flight; each is still summed in point order.
    for (; k + 4 <= count; k += 4) {
        const double* a = rows + k * N;
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (std::size_t i = 0; i < N; ++i) {
            s0 = s0 + a[i] * query[i];
            s1 = s1 + a[N + i] * query[i];
            s2 = s2 + a[2 * N + i] * query[i];
            s3 = s3 + a[3 * N + i] * query[i];
        }
        out[k] = s0;
        out[k + 1] = s1;
        out[k + 2] = s2;
        out[k + 3] = s3;
    }
    for (; k < count; ++k) out[k] = dot(rows + k * N, query);
}

void scoreTile(const Tile& tile, LaneBest* best, double* dots, Variant variant) {
    if (tile.begin >= tile.end) return;
#if defined(__x86_64__)
    if (variant == Variant::avx512) return scoreAvx512(tile, best, dots);
    if (variant == Variant::avx2) return scoreAvx2(tile, best, dots);
#endif
    scorePlain(tile, best, dots);
}

} // namespace quorla::ShapeKernel
