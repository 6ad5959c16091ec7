#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <functional>
#include <vector>

namespace velorin::test
{
/** The packed spectrum (DC, Nyquist, then real and imaginary part of bins 1 .. n/2 - 1) of x,
    zero-padded to n (a power of two), in double precision by a plain recursive radix-2 FFT. */
inline std::vector<double> exactPackedSpectrum (const std::vector<float>& x, size_t n)
{
    std::vector<std::complex<double>> values (n);
    for (size_t i = 0; i < x.size() && i < n; ++i)
        values[i] = x[i];
    const std::function<void (std::vector<std::complex<double>>&)> transform = [&transform] (std::vector<std::complex<double>>& v)
    {
        const size_t size = v.size();
        if (size == 1)
            return;
        std::vector<std::complex<double>> even (size / 2), odd (size / 2);
        for (size_t i = 0; i < size / 2; ++i)
        {
            even[i] = v[2 * i];
            odd[i] = v[2 * i + 1];
        }
        transform (even);
        transform (odd);
        for (size_t k = 0; k < size / 2; ++k)
        {
            const auto t = std::polar (1.0, -2.0 * M_PI * static_cast<double> (k) / static_cast<double> (size)) * odd[k];
            v[k] = even[k] + t;
            v[k + size / 2] = even[k] - t;
        }
    };
    transform (values);

    std::vector<double> packed (n);
    packed[0] = values[0].real();
    packed[1] = values[n / 2].real();
    for (size_t k = 1; k < n / 2; ++k)
    {
        packed[2 * k] = values[k].real();
        packed[2 * k + 1] = values[k].imag();
    }
    return packed;
}
} // namespace velorin::test
