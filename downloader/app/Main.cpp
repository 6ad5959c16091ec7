// The Orvane Downloader program.
#include "downloader/app/App.h"

START_JUCE_APPLICATION (App)
