#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace quorla::ShapeKernel {

// Every dot product of two 49-point shapes is summed in one fixed order, from the first point to the
// last, in every path and on every processor: the search of one target and the search of many at
// once then choose the same windows, bit for bit.
constexpr std::size_t kPoints = 49;
// Targets scored together in one pass over a peer's windows.
constexpr std::size_t kLanes = 8;

// The widest vectors the kernel may use; all give identical results.
enum class Variant { plain, avx2, avx512 };

std::string label(Variant variant);
// The variants this processor runs, plain first.
std::vector<Variant> available();
// The widest available variant.
Variant widest();

// Mean squared difference of two shapes from their dot product and squared norms; 0 when rounding
// makes it negative.
double shapeDistance(double qq, double squaredNorm, double dot);

// The dot product of one shape with a query.
double dot(const double* shape, const double* query);

// The dot products of `count` consecutive 49-value rows with the query.
void rowDots(const double* rows, std::size_t count, const double* query, double* out);

// The best window of one target among a peer's windows so far: the smallest shape distance, the first
// one on a tie. `squared` is its sum of squared differences before scaling, kept to skip windows that
// cannot be better without computing their distance.
struct LaneBest {
    double distance = std::numeric_limits<double>::infinity();
    double squared = std::numeric_limits<double>::infinity();
    std::int64_t row = -1;
};

// One peer's windows scored against a block of up to kLanes targets.
struct Tile {
    const double* rows = nullptr;    // the peer's shapes, 49 values a row
    const double* norms = nullptr;   // their sums of squares
    std::size_t begin = 0, end = 0;  // the rows to score
    const double* queries = nullptr; // the targets' shapes, point-major: queries[i * kLanes + lane]
    const double* qq = nullptr;      // each target's sum of squares
    const std::int64_t* from = nullptr; // per lane, the rows [from, to) it may use
    const std::int64_t* to = nullptr;
};

// Updates each lane's best window over the tile's rows, in row order. When `dots` is given it also
// receives every dot product, (end - begin) rows of kLanes values.
void scoreTile(const Tile& tile, LaneBest* best, double* dots, Variant variant);

} // namespace quorla::ShapeKernel
