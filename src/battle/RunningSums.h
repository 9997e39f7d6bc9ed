// Picking by running sums: a point on a scale of running sums picks the first sum it does not
// exceed. A battle picks its attacker by the warriors' armament and a target by the shares of the
// attacker's comments this way, every turn.
#pragma once

#include <cstddef>
#include <vector>

namespace veldramor {

// Whether the first `count` sums never decrease and hold no NaN. Then the sums below a point come
// first, and their number is the index of the first sum not below it.
bool Ascending(const std::vector<float>& sums, size_t count);

// The first of the first `count` sums that x is not greater than; count when none is. Ascending
// sums are counted or bisected, others walked.
size_t FirstNotBelow(const std::vector<float>& sums, size_t count, bool ascending, float x);

// The running sums of the warriors' armament rates. A draw u picks the point u x total in extended
// precision, rounded to a float (total: the last sum), and so the first warrior whose sum the
// point does not exceed.
class ArmamentScale {
public:
    // Takes over the sums and gives back the previous ones in their place.
    void Assign(std::vector<float>& sums);
    size_t Size() const { return sums_.size(); }
    // The warrior the draw picks; Size() when the point is beyond every sum.
    size_t Select(double u) const;
    static float Point(double u, float total);

private:
    std::vector<float> sums_;
    bool ascending_ = true;
    // For ascending sums up to a total above 0 the point grows with the draw: then each sum has
    // the greatest draw that picks it or an earlier warrior, and the draws are compared with these
    // bounds instead. Empty otherwise.
    std::vector<double> bounds_;
};

} // namespace veldramor
