#pragma once

#include "ui/toolkit/dialogs/Panel.h"
#include "ui/toolkit/widgets/UnityBackgroundComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace quelmar
{
/** The toolkit's "About" panel: a modal 300 x 300 panel with the product's header on the
    toolkit background and four buttons: open the user guide, visit the website, copy the
    system information to the clipboard, close. Web and file addresses come from the product
    information of the toolkit look-and-feel. Message thread only. */
class InformationsPanel : public Panel, public juce::Button::Listener
{
public:
    struct Options
    {
        juce::String productName, productVersion;
        juce::Component* parent = nullptr;                             // null: shown on the desktop
        juce::ModalComponentManager::Callback* modalCallback = nullptr; // handed to the modal manager
        std::function<void (InformationsPanel*)> onCreated;            // told before the panel is shown
        std::function<juce::AudioProcessor*()> getProcessor;            // the plug-in's processor, if any
    };

    /** The one step that opens a web page or a file with the system's program; replaceable so
        that tests record instead of starting anything. Each returns whether it succeeded. */
    struct Launcher
    {
        std::function<bool (const juce::URL&)> openUrl;
        std::function<bool (const juce::File&)> openFile;
    };

    static constexpr juce::uint32 buttonTextColour = 0xFFCDCDCD;

    explicit InformationsPanel (Options options);
    ~InformationsPanel() override;

    using Panel::show;

    /** Makes a panel from the options, tells onCreated, and shows it over the area; the modal
        manager deletes it when it is dismissed. */
    static void show (Options options, juce::Rectangle<int> area);

    /** The launcher in use (by default the system browser and the file's program). */
    static Launcher& launcher();

    /** The maker's product pages: used when the look-and-feel names no website. */
    static juce::String getDefaultWebsiteAddress();
    static void setDefaultWebsiteAddress (const juce::String& address);

    juce::TextButton& getOpenUserGuideButton() noexcept { return openUserGuideButton; }
    juce::TextButton& getVisitWebsiteButton() noexcept { return visitWebsiteButton; }
    juce::TextButton& getCopySystemInfoButton() noexcept { return copySystemInfoButton; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    UnityBackgroundComponent& getBackground() noexcept { return background; }

    void buttonClicked (juce::Button*) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void openUserGuide();
    void copySystemInformation();

    juce::TextButton openUserGuideButton { "Open user guide" }, visitWebsiteButton { "Visit quelmar online" },
        copySystemInfoButton { "Copy system info to clipboard" }, closeButton { "Close" };
    Options options;
    UnityBackgroundComponent background;

    JUCE_DECLARE_NON_COPYABLE (InformationsPanel)
};
} // namespace quelmar
