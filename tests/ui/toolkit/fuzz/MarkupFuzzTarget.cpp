// Fuzz entry point of the layout markup: the input is markup text, optionally followed by
// a NUL byte and constants, one "name=text" per line. The markup is applied to the content
// root of a sized layout root, which is then resized. No input may crash or hang.

#include "ui/toolkit/layout/LayoutRoot.h"
#include "ui/toolkit/layout/Markup.h"

#include <cstdint>
#include <iostream>

// Left alive to the end of the process: static destruction order would tear the framework
// down under it. A global the compiler must keep, so leak checkers find it reachable.
juce::ScopedJuceInitialiser_GUI* markupFuzzFramework = nullptr;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const bool quiet = []
    {
        // Reports go to the debug output; thousands of lines per second would only slow the run.
        std::cerr.setstate (std::ios::failbit);
        return true;
    }();
    if (markupFuzzFramework == nullptr)
        markupFuzzFramework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (quiet);

    const std::string input (reinterpret_cast<const char*> (data), size);
    const auto split = input.find ('\0');
    const auto markup = input.substr (0, split);

    LayoutConstants constants;
    if (split != std::string::npos)
    {
        const auto rest = input.substr (split + 1);
        size_t start = 0;
        while (start < rest.size())
        {
            auto end = rest.find ('\n', start);
            if (end == std::string::npos)
                end = rest.size();
            const auto line = rest.substr (start, end - start);
            const auto equals = line.find ('=');
            if (equals != std::string::npos)
                constants[line.substr (0, equals)] = line.substr (equals + 1);
            start = end + 1;
        }
    }

    juce::Component target;
    quelmar::Layout::LayoutRoot layout (&target);
    target.setSize (800, 600);
    layout.getContentRoot()->applyMarkupText (markup, constants);
    target.setSize (1024, 768);
    layout.getRootSection().relayout();
    return 0;
}
