/*
 * Checks which text editors a connector gives a desktop overlay when it walks a component tree.
 * Editors whose names carry the overlay suffix are passed over, so overlay editors do not receive
 * overlays of their own. The overlays belong to the connector and outlast a disconnect.
 */
#include "tests/ui/toolkit/BindingTestSupport.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"
#include "ui/toolkit/binding/TextEditorDesktopOverlay.h"

#include <gtest/gtest.h>

using kvoxControllableToolbox::ControllableComponentConnector;
using kvoxControllableToolbox::TextEditorDesktopOverlay;
using velorin::test::BindingParameters;
using velorin::test::pumpMessagesUntil;
using velorin::test::RecordingListener;
using velorin::test::Registration;


TEST (TextEditorDesktopOverlay, AttachingSkipsOverlayEditorsByName)
{
    juce::Component root;
    juce::TextEditor plain ("plain"), unnamed, already ("x_TextEditorDesktopOverlay");
    juce::Component group ("group");
    juce::TextEditor nested ("nested");
    for (auto* c : std::initializer_list<juce::Component*> { &plain, &unnamed, &already, &group })
        root.addChildComponent (c);
    group.addChildComponent (nested);

    // Declared after the components, the connector is released before they are destroyed.
    ControllableComponentConnector::Ptr connector (new ControllableComponentConnector());
    connector->attachToTextEditors (&root, false);
    EXPECT_EQ (connector->getNumOverlays(), 0);

    connector->attachToTextEditors (&root, true);
    EXPECT_EQ (connector->getNumOverlays(), 3); // plain, unnamed, nested; not the overlay editors
    juce::StringArray names;
    for (int i = 0; i < connector->getNumOverlays(); ++i)
        names.add (connector->getOverlay (i)->getOverlayEditor().getName());
    // The overlay's name is the editor's name plus the suffix, so the unnamed editor leaves the
    // bare suffix. The order follows the walk through the tree.
    EXPECT_EQ (names, juce::StringArray ({ "plain_TextEditorDesktopOverlay", "_TextEditorDesktopOverlay",
                                           "nested_TextEditorDesktopOverlay" }));
    // The overlay editor joins the parent of the editor it covers, not the root the walk started
    // from.
    EXPECT_EQ (connector->getOverlay (2)->getOverlayEditor().getParentComponent(), &group);
    EXPECT_FALSE (connector->getOverlay (0)->getOverlayEditor().isVisible());

    connector->disconnectAll();
    EXPECT_EQ (connector->getNumOverlays(), 3); // overlays die with the connector only
}

