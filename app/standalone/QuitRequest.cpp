#include "app/standalone/QuitRequest.h"

#include <juce_events/juce_events.h>

namespace
{
std::function<void()>& currentHandler()
{
    static std::function<void()> handler;
    return handler;
}
} // namespace

void requestProgramQuit()
{
    if (auto& handler = currentHandler())
        handler();
    else
        juce::JUCEApplicationBase::quit();
}

ScopedQuitRequest::ScopedQuitRequest (std::function<void()> handler) : previous (std::move (currentHandler()))
{
    currentHandler() = std::move (handler);
}

ScopedQuitRequest::~ScopedQuitRequest()
{
    currentHandler() = std::move (previous);
}
