# Sources compiled on their own in unity builds (see velorin_use_unity_build in VelorinTargets.cmake).
# Each defines a file-local name (a constant, a helper, a test fixture) that another source of its
# target defines too, or reads a name that another source's declarations or macros make ambiguous,
# so the two cannot share a translation unit. The list was made by compiling each target's sources
# as one translation unit, so it holds for any batch size. A new clash shows as a redefinition or
# ambiguity error in a unity_*.cxx file: rename the file-local name, or add the source here.
set(VELORIN_UNITY_EXCLUSIONS
    dsp/foundation/eq/ParametricEq.cpp                        # 'twoPi' is defined by another source too
    dsp/engines/PhaseVocoderV3mobile.cpp                      # 'historyRows' is defined by another source too
    dsp/engines/DuctaraProCore.cpp                            # 'resamplerFrames' is defined by another source too
    dsp/engines/FFTSplit.cpp                                  # 'pi' is defined by another source too
    dsp/engines/PitchTrack.cpp                                # 'pi' is ambiguous with another source's
    dsp/engines/DuctaraMC.cpp                                 # 'pi' is defined by another source too
    dsp/corvel/CorvelAnalysis.cpp                             # 'pi' is defined by another source too
    dsp/corvel/CorvelSynthesis.cpp                            # 'pi' is defined by another source too
    audio/sources/LevelStages.cpp                             # 'stored' is defined by another source too
    audio/engine/VelorinLoopMixer.cpp                         # 'pluginChannels' is defined by another source too
    audio/engine/VelorinMasterTimeline.cpp                    # 'secondsPerMinute' is defined by another source too
    audio/engine/VelorinSampleAudioSource.cpp                 # 'pitchSpeedMode' is defined by another source too
    ui/toolkit/dialogs/Panel.cpp                              # 'titleFontHeight' is defined by another source too
    ui/toolkit/layout/MarkupAttributes.cpp                    # 'error' is defined by another source too
    gui/main/OctaveSelector.cpp                               # 'isBlackKey' is defined by another source too
    gui/main/KeyAssignmentArea.cpp                            # 'graphite' is defined by another source too
    gui/editors/WavelensComponent.cpp                         # 'hitProportion' is defined by another source too
    gui/editors/WavelensLayers.cpp                            # 'twoPi' conflicts with another source's
    gui/editors/XyModeEditors.cpp                             # 'floatOf' is defined by another source too
    gui/editors/XyModeEditorTime.cpp                          # 'numberOf' is defined by another source too
    gui/browser/BrowserPrelistenArea.cpp                      # 'lightText' is defined by another source too
    gui/browser/LibraryFilterArea.cpp                         # 'setVisibility' conflicts with another source's
    gui/browser/LibraryItemRowComponent.cpp                   # 'textHeightFactor' is defined by another source too
    gui/browser/InspireOverlay.cpp                            # 'accent' is defined by another source too
    gui/shell/SetupDialogComponent.cpp                        # 'dialogInset' is defined by another source too
    downloader/app/controllers/ProductController.cpp          # 'log' is defined by another source too
    downloader/app/controllers/SoundbankFolderController.cpp  # 'log' is defined by another source too
    downloader/app/controllers/ViewController.cpp             # 'moveTitle' is defined by another source too
    downloader/app/ui/LicenseAgreementOverlay.cpp             # 'separatorWidth' is defined by another source too
    tests/params/ShortcutValueTest.cpp                        # 'makeParameter' is ambiguous with another source's
    tests/params/XmlStateSerializerTest.cpp                   # 'XmlStateSerializer>' conflicts with another source's
    tests/dsp/engines/GenerationThreeFixtureTest.cpp          # 'sineHz' is defined by another source too
    tests/dsp/engines/GenerationThreeDirectStartTest.cpp      # 'rate' is defined by another source too
    tests/dsp/engines/PSOLAAnalysisTest.cpp                   # 'makeNoise' is ambiguous with another source's
    tests/dsp/engines/PSOLASynthesisTest.cpp                  # 'MarksDeleter' clashes with the shared signals header's
    tests/dsp/engines/FFTSplitTest.cpp                        # 'makeNoise' is ambiguous with another source's
    tests/dsp/engines/MonophonicEngineTest.cpp                # 'centsBetween' is ambiguous with another source's
    tests/dsp/engines/DuctaraProTest.cpp                      # 'rmsOf' is defined by another source too
    tests/dsp/corvel/CorvelSynthesisTest.cpp                  # 'twoPi' is defined by another source too
    tests/dsp/corvel/CorvelEngineTest.cpp                     # 'twoPi' is defined by another source too
    tests/library/frontend/LibraryTreeTest.cpp                # 'ChangeCounter' is defined by another source too
    tests/downloader/service/ModelTest.cpp                    # a macro of the REST library's headers, read first by another source, breaks its templates
    tests/downloader/service/PackageDownloadTest.cpp          # a macro of the REST library's headers, read first by another source, breaks its templates
    tests/downloader/service/ServiceLayerTest.cpp             # a macro of the REST library's headers, read first by another source, breaks its templates
    tests/audio/sources/CorvelAudioSourceTest.cpp             # 'rate' is defined by another source too
    tests/audio/sources/FilterStagesTest.cpp                  # 'rate' is defined by another source too
    tests/audio/sources/LevelStagesTest.cpp                   # 'rate' is defined by another source too
    tests/audio/sources/ResamplerTest.cpp                     # 'rate' is defined by another source too
    tests/audio/engine/SliceGuardTest.cpp                     # 'rampLength' is defined by another source too
    tests/audio/engine/SliceSequencerTest.cpp                 # 'rampLength' is defined by another source too
    tests/audio/engine/SnapParameterFactoryTest.cpp           # 'CountingListener' is defined by another source too
    tests/audio/engine/ValueCombinerTest.cpp                  # 'CountingListener' is defined by another source too
    tests/audio/engine/VelorinLoopChainTest.cpp               # 'rampLength' is defined by another source too
    tests/audio/engine/VelorinSampleAudioSourceTest.cpp       # 'blockSize' is defined by another source too
    tests/ui/toolkit/InformationsPanelTest.cpp                # 'timedOut' is defined by another source too
    tests/ui/toolkit/KvoxLookAndFeelTest.cpp                  # 'paint' is defined by another source too
    tests/ui/toolkit/PanelTest.cpp                            # 'timedOut' is defined by another source too
    tests/ui/toolkit/WidgetLookAndFeelsTest.cpp               # 'green' is defined by another source too
    tests/gui/main/KeyAreaStylesTest.cpp                      # 'canvas' is defined by another source too
    tests/gui/main/OctaveAndGainTest.cpp                      # 'mouseAt' is ambiguous with another source's
    tests/gui/main/KeyAssignmentAreaTest.cpp                  # 'mouseAt' is ambiguous with another source's
    tests/gui/editors/WavelensTabsTest.cpp                    # 'pi' is defined by another source too
    tests/downloader/app/EndToEndTest.cpp                     # 'endMarker' is defined by another source too
    tests/downloader/app/ProductTableTest.cpp                 # 'render' is defined by another source too
    tests/downloader/app/SignInTest.cpp                       # 'email' is defined by another source too
    tests/common/WindowManagerAtoms.cpp                       # reads the X11 headers, whose macros and 'Window' break other sources
    tests/gui/main/VelorinLookAndFeelTest.cpp                 # reads the X11 headers, whose macros and 'Window' break other sources
)
