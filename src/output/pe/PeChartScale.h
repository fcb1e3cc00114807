#pragma once

#include <vector>

// The measures that keep a chart legible at any size: ticks of the value
// axis at steps of 1, 2 or 5 × 10^k, and labels spread so that each one is
// drawn whole and apart from its neighbours.
namespace melvorn::pe {

// Ticks from min to max, one every step.
struct ValueScale
{
    double min = 0;
    double max = 1;
    double step = 1;
    int decimals = 0; // figures after the comma that the step needs

    int intervals() const;
    double tick(int i) const;
    bool operator==(const ValueScale &) const = default;
};

// The finest scale of at most maxIntervals steps from 0, or from the last
// tick below a negative lowest value, to the first tick above the highest
// value: strictly above, so that the tallest bar never reaches the frame.
// With nothing but zeros: 0 to 1.
ValueScale valueScale(double lowest, double highest, int maxIntervals);
// 0 to 100 for charts of percentages, in steps that divide 100.
ValueScale percentScale(int maxIntervals);

// Of `count` labels centred in equal slots along an axis `length` long,
// the indices of those drawn when each takes `extent` along the axis: every
// step-th from the first that fits, none passing an end of the axis or
// reaching its neighbour. Empty when not even one fits.
std::vector<int> spreadLabels(int count, double length, double extent);

} // namespace melvorn::pe
