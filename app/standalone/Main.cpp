// The standalone program's entry point: the framework runs the application object.

#include "app/standalone/VelorinPlayerApplication.h"

int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
