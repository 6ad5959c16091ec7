#pragma once

#include "ArtworkPainter.h"

#include <array>

/**
    The screens the tutorial pages explain, painted by the real player: a player instance with its
    main component and look-and-feel, whose library holds a generated bank, four loops loaded from
    it and the browser open on the first, at the size step of 1512 pixels made as tall as the pages'
    proportions ask and painted at twice its size. Pages 1 and 2 show the main screen as it opens
    (browser and loop editor), page 1 about the slots, the keys/pads switch and INSPIRE, page 2
    about the loop editor (parameter tabs, waveform ring, reset); page 3 the browser alone
    (filters, columns, prelisten bar). Everything the player reads and
    writes lives in a fresh folder under workFolder, removed afterwards, so the pictures depend on
    nothing but the build. Message thread; false (the pictures left empty) when the bank could not
    be made or its loops not loaded.
*/
bool paintTutorialScreens (const juce::File& workFolder, std::array<TutorialScreen, ArtworkPainter::numTutorialPages>& pages);
