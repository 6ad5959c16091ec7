/*
 * Provides the picture and bounds checks for the widget tests. A component is painted into an
 * image, and a mismatching pixel makes the check write that image to a folder and name the folder
 * in the failure text. The checks return an AssertionResult instead of failing by themselves, so
 * the calling test decides between EXPECT and ASSERT.
 */
#include "tests/ui/toolkit/SnapshotSupport.h"

namespace velorin::test
{
juce::Image snapshotOf (juce::Component& component)
{
    // At scale 1 one image pixel is one component pixel, so tests can use component coordinates
    // directly.
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

juce::File snapshotFolder()
{
    const auto configured = juce::SystemStats::getEnvironmentVariable ("VELORIN_SNAPSHOT_DIR", {});
    if (configured.isNotEmpty())
        return juce::File (configured);
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile ("test-snapshots");
}

namespace
{
// Names the picture after the running test, such as "Panel.Name.png". A second mismatch in the
// same test replaces the first picture.
void saveFailure (const juce::Image& image)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const juce::String name = info != nullptr ? juce::String (info->test_suite_name()) + "." + info->name() : "snapshot";

    auto folder = snapshotFolder();
    folder.createDirectory();
    // Parameterised tests have slashes in their names, which must not turn into folders.
    auto file = folder.getChildFile (juce::File::createLegalFileName (name) + ".png");
    // FileOutputStream appends to an existing file, so an old picture has to go first.
    file.deleteFile();

    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    // If the file cannot be opened the picture is skipped; the failed check is reported all the
    // same.
    if (out.openedOk())
        png.writeImageToStream (image, out);
}
} // namespace

::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
{
    // Covers an invalid image as well, and returns before anything is saved.
    if (! image.isValid() || x < 0 || y < 0 || x >= image.getWidth() || y >= image.getHeight())
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") lies outside the image";

    const auto actual = image.getPixelAt (x, y);
    // Compared as int, so the difference can be negative. With a tolerance of 2, the values 100
    // and 102 match and 100 and 103 do not.
    auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };

    if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
        && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    saveFailure (image);
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is 0x"
                                         << actual.toDisplayString (true).toStdString() << ", expected 0x"
                                         << expected.toDisplayString (true).toStdString() << " (image saved in "
                                         << snapshotFolder().getFullPathName().toStdString() << ")";
}

::testing::AssertionResult boundsAre (const juce::Component* component, juce::Rectangle<int> expected)
{
    if (component == nullptr)
        return ::testing::AssertionFailure() << "no component";

    const auto actual = component->getBounds();
    if (actual == expected)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "bounds are (" << actual.toString().toStdString() << "), expected ("
                                         << expected.toString().toStdString() << ")";
}
} // namespace velorin::test
