#include "output/pe/PeChartScale.h"

#include <algorithm>
#include <cmath>

namespace melvorn::pe {
namespace {

// Tolerance for quotients that floating point leaves just short of a whole number.
constexpr double kEpsilon = 1e-9;

// The scale over whole multiples of a step; min and max are worked out from
// the multiples so that 0 stays exactly 0.
ValueScale scaleOf(long long bottom, long long top, int mantissa, int exponent)
{
    const double power = std::pow(10.0, std::abs(exponent));
    auto value = [&](long long multiple) {
        const double units = double(multiple) * mantissa;
        return exponent < 0 ? units / power : units * power;
    };
    ValueScale s;
    s.min = value(bottom);
    s.max = value(top);
    s.step = exponent < 0 ? mantissa / power : mantissa * power;
    s.decimals = std::max(0, -exponent);
    return s;
}

} // namespace

int ValueScale::intervals() const { return int(std::llround((max - min) / step)); }

double ValueScale::tick(int i) const
{
    const double scale = std::pow(10.0, decimals);
    return std::round((min + i * step) * scale) / scale;
}

ValueScale valueScale(double lowest, double highest, int maxIntervals)
{
    maxIntervals = std::max(1, maxIntervals);
    const double lo = std::min(0.0, lowest);
    const double hi = std::max(0.0, highest);
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo))
        return {};
    // Starts a decade below any step that could do and takes the first that does.
    for (int exponent = int(std::floor(std::log10((hi - lo) / maxIntervals))) - 1;; ++exponent) {
        for (int mantissa : {1, 2, 5}) {
            const double step = mantissa * std::pow(10.0, exponent);
            const long long top = hi > 0 ? (long long)std::floor(hi / step + kEpsilon) + 1 : 0;
            const long long bottom = lo < 0 ? (long long)std::ceil(lo / step - kEpsilon) - 1 : 0;
            if (top - bottom <= maxIntervals)
                return scaleOf(bottom, top, mantissa, exponent);
        }
    }
}

ValueScale percentScale(int maxIntervals)
{
    for (int step : {1, 2, 5, 10, 20, 50})
        if (100 / step <= maxIntervals)
            return {0, 100, double(step), 0};
    return {0, 100, 100, 0};
}

std::vector<int> spreadLabels(int count, double length, double extent)
{
    std::vector<int> out;
    if (count <= 0 || length <= 0 || extent > length)
        return out;
    const double slot = length / count;
    const int step = std::max(1, int(std::ceil(extent / slot - kEpsilon)));
    const int first = std::max(0, int(std::ceil(extent / 2 / slot - 0.5 - kEpsilon)));
    for (int i = first; i < count && (i + 0.5) * slot + extent / 2 <= length + kEpsilon; i += step)
        out.push_back(i);
    return out;
}

} // namespace melvorn::pe
