#pragma once

/**
    The vertex of the parabola through three points around a local maximum, for refining the
    frequency and magnitude of a spectral peak. The points may be unequally spaced. Stateless;
    any thread.
*/
class QuadraticPeakInterpolation
{
public:
    struct Vertex
    {
        double x;
        double y;
    };

    virtual ~QuadraticPeakInterpolation() = default;

    /** The vertex of the parabola through (xLeft, yLeft), (xCentre, yCentre), (xRight, yRight),
        where yCentre is the largest of the three. Points on a line (no curvature) give the
        centre point itself. */
    Vertex interpolate (double xLeft, double yLeft, double xCentre, double yCentre, double xRight, double yRight) const noexcept;
};
