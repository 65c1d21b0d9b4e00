// Built with floating-point contraction off (see the core's CMakeLists): a multiply and an add are never
// fused, so every variant rounds each step exactly as the plain one does.
#include "Forecasting/ShapeKernel.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace quorla::ShapeKernel {
namespace {

constexpr auto N = kPoints;

// Eight doubles; the compiler maps them onto whatever vector registers the calling variant allows.
using Lanes = double __attribute__((vector_size(kLanes * sizeof(double))));
using LaneMask = long long __attribute__((vector_size(kLanes * sizeof(long long))));
static_assert(kLanes == 8);

constexpr double kNever = -std::numeric_limits<double>::infinity();

inline bool anyLane(LaneMask mask) {
    mask |= __builtin_shufflevector(mask, mask, 4, 5, 6, 7, 0, 1, 2, 3);
    mask |= __builtin_shufflevector(mask, mask, 2, 3, 0, 1, 6, 7, 4, 5);
    mask |= __builtin_shufflevector(mask, mask, 1, 0, 3, 2, 5, 4, 7, 6);
    return mask[0] != 0;
}

// The rows from `begin` to `end` split where some lane's range starts or ends: within one stretch the
// same lanes take part.
std::vector<std::size_t> stretches(const Tile& tile) {
    std::vector<std::size_t> cuts{tile.begin, tile.end};
    for (std::size_t lane = 0; lane < kLanes; ++lane)
        for (const auto cut : {tile.from[lane], tile.to[lane]})
            if (cut > static_cast<std::int64_t>(tile.begin) && cut < static_cast<std::int64_t>(tile.end))
                cuts.push_back(static_cast<std::size_t>(cut));
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

// G rows at a time, each lane's sum running from the first point to the last. A window can only be
// better than a lane's best when its squared difference is smaller (or not a number): only then is its
// distance computed and compared, all lanes at once, row by row in order.
template <std::size_t G>
[[gnu::always_inline]] inline void tileBody(const Tile& tile, LaneBest* best, double* dots) {
    Lanes qq, bestDistance, bestSquared;
    LaneMask bestRow;
    std::memcpy(&qq, tile.qq, sizeof qq);
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
        bestDistance[lane] = best[lane].distance;
        bestSquared[lane] = best[lane].squared;
        bestRow[lane] = best[lane].row;
    }
    const Lanes zero{}, never = zero + kNever;
    const auto cuts = stretches(tile);
    for (std::size_t stretch = 0; stretch + 1 < cuts.size(); ++stretch) {
        const std::size_t first = cuts[stretch], last = cuts[stretch + 1];
        // Lanes outside their range in this stretch never take a window.
        LaneMask active;
        for (std::size_t lane = 0; lane < kLanes; ++lane)
            active[lane] = tile.from[lane] <= static_cast<std::int64_t>(first) &&
                                   static_cast<std::int64_t>(last) <= tile.to[lane]
                               ? -1
                               : 0;
        Lanes bar = active ? bestSquared : never;
        for (std::size_t r = first; r < last; r += G) {
            const std::size_t count = std::min(G, last - r);
            const double* rows[G];
            // A short last group repeats its last row; the repeats are not used.
#pragma GCC unroll 16
            for (std::size_t g = 0; g < G; ++g) rows[g] = tile.rows + (r + std::min(g, count - 1)) * N;
            Lanes sums[G];
#pragma GCC unroll 16
            for (std::size_t g = 0; g < G; ++g) sums[g] = Lanes{};
            for (std::size_t i = 0; i < N; ++i) {
                Lanes query;
                std::memcpy(&query, tile.queries + i * kLanes, sizeof query);
#pragma GCC unroll 16
                for (std::size_t g = 0; g < G; ++g) sums[g] = sums[g] + query * rows[g][i];
            }
            Lanes squared[G];
            LaneMask maybe{};
#pragma GCC unroll 16
            for (std::size_t g = 0; g < G; ++g) {
                squared[g] = (qq + tile.norms[r + std::min(g, count - 1)]) - 2.0 * sums[g];
                maybe |= ~(squared[g] >= bar);
            }
            if (dots)
                for (std::size_t g = 0; g < count; ++g)
                    std::memcpy(dots + (r + g - tile.begin) * kLanes, &sums[g], sizeof sums[g]);
            if (!anyLane(maybe & active)) continue;
            for (std::size_t g = 0; g < count; ++g) {
                LaneMask take = active & ~(squared[g] >= bar);
                if (!anyLane(take)) continue;
                // The distance as shapeDistance computes it.
                const Lanes distance = squared[g] >= zero ? squared[g] / static_cast<double>(N) : zero;
                take &= distance < bestDistance;
                bestDistance = take ? distance : bestDistance;
                bestSquared = take ? squared[g] : bestSquared;
                bar = take ? squared[g] : bar;
                bestRow = take ? LaneMask{} + static_cast<long long>(r + g) : bestRow;
            }
        }
    }
    for (std::size_t lane = 0; lane < kLanes; ++lane) best[lane] = {bestDistance[lane], bestSquared[lane], bestRow[lane]};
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
