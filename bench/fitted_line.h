/*
 * Fits a straight line to paired samples by accumulating sums in one pass and solving for slope
 * and intercept; the result can be evaluated at any x.
 */
#pragma once

#include <cstddef>
#include <vector>

namespace zumbrel::bench {

// The straight line y = intercept + slope x that fits the points best (least squares).
struct FittedLine {
    double intercept = 0.0;
    double slope = 0.0;

    double at(double x) const { return intercept + slope * x; }
};

inline FittedLine fitLine(const std::vector<double>& x, const std::vector<double>& y) {
    const auto n = static_cast<double>(x.size());
    double sx = 0.0;
    double sy = 0.0;
    double sxx = 0.0;
    double sxy = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    const double denominator = n * sxx - sx * sx;
    // Zero when all x are equal or there are no points; the slope then stays 0 and the intercept
    // becomes the mean of y.
    const double slope = denominator != 0.0 ? (n * sxy - sx * sy) / denominator : 0.0;
    return {n > 0.0 ? (sy - slope * sx) / n : 0.0, slope};
}

} // namespace zumbrel::bench
