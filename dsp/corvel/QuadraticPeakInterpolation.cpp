#include "dsp/corvel/QuadraticPeakInterpolation.h"

#include <cmath>

QuadraticPeakInterpolation::Vertex QuadraticPeakInterpolation::interpolate (double xLeft, double yLeft, double xCentre, double yCentre,
                                                                            double xRight, double yRight) const noexcept
{
    // y = yCentre + b u + a u² with u = x - xCentre. The slopes are taken relative to the
    // steeper side, whose difference quotient is the better conditioned one.
    const double dl = xLeft - xCentre;
    const double dr = xRight - xCentre;
    if (dl == 0.0 || dr == 0.0 || dl == dr)
        return { xCentre, yCentre };

    const double slopeLeft = (yLeft - yCentre) / dl;
    const double slopeRight = (yRight - yCentre) / dr;
    const bool leftSteeper = std::abs (slopeLeft) >= std::abs (slopeRight);
    const double a = leftSteeper ? (slopeRight - slopeLeft) / (dr - dl) : (slopeLeft - slopeRight) / (dl - dr);
    const double b = leftSteeper ? slopeLeft - a * dl : slopeRight - a * dr;

    if (! (a < 0.0) || ! std::isfinite (a) || ! std::isfinite (b))
        return { xCentre, yCentre };

    return { xCentre - b / (2.0 * a), yCentre - b * b / (4.0 * a) };
}
