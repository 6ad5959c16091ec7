#pragma once

#include "ui/toolkit/widgets/UnityBackgroundComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quelmar
{
class ImageFrames;

/**
    The base look-and-feel of the toolkit's widgets: a dark, flat look on the embedded Roboto faces
    (chosen by style name), a colour table, rounded panel and popup backgrounds, buttons and text
    editors drawn as a rounded outline over an inner shadow, combo boxes without a frame, the dialog
    header with its kind icon, and the information page background with the version line.

    The Roboto faces serve every font named "Roboto" or the framework's default sans-serif name:
    directly for code asking this object, and for all text once this is the default look-and-feel
    (the framework resolves fonts through the default one).

    Message thread only.
*/
class kvoxLookAndFeel : public juce::LookAndFeel_V3, public UnityBackgroundComponent::kvoxLookAndFeelMethods
{
public:
    /** Texts about the product that uses the toolkit; the information panel reads the last three. */
    struct ProductInformation
    {
        juce::String productName;
        juce::String productVersion;
        juce::String websiteAddress;
        juce::String userGuidePath;
        juce::String manualAddress;
    };

    /** The colour id of the toolkit's page background. */
    static constexpr int pageBackgroundColourId = 0xFEE;

    /** Dialog kinds that carry an icon; other kinds have none. */
    enum DialogKind
    {
        informationDialog = 0,
        warningDialog = 1,
        errorDialog = 2
    };

    kvoxLookAndFeel();
    ~kvoxLookAndFeel() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                               bool highlighted, bool down) override;
    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool down, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

    void drawUnityBackground (juce::Graphics& g, UnityBackgroundComponent& page, bool showVersion) override;

    /** Draws a dialog's header text beside the icon of its kind and returns the text's area; the
        dialog places its body below it. */
    juce::Rectangle<float> drawDialogHeader (juce::Graphics& g, const juce::Component& dialog, int dialogKind,
                                             const juce::AttributedString& header);

    /** The icon of the dialog kind (drawn at half size), or a null image. */
    juce::Image getDialogIcon (int dialogKind) const;

    /** The area a dialog of that kind and size gives its title. */
    juce::Rectangle<int> getDialogTitleArea (const juce::Component& dialog, int dialogKind) const;

    /** "Version: major.minor.patch (revision) - x64" and "\nDate: dd-mm-yyyy" of this build. */
    static juce::String getVersionText();

    /** The two-line version and build-date text, built on the first call and then the same object. */
    const juce::TextLayout& getVersionTextLayout();

    ProductInformation getProductInformation() const { return productInformation; }
    void setProductInformation (const ProductInformation& information) { productInformation = information; }

    /** The picture drawn at the top right of the information page (its first frame). */
    void setHeaderImages (const juce::Array<juce::Image>& images);
    void setHeaderImages (std::unique_ptr<ImageFrames> frames);

    /** Roboto Light, 14 px: the toolkit's text font. */
    juce::Font getLightFont() const { return lightFont; }

    /** Roboto Medium, 14 px: labels and the version text. */
    juce::Font getMediumFont() const { return mediumFont; }

private:
    static juce::String getVersionLine();
    static juce::String getDateLine();

    juce::Typeface::Ptr thinTypeface, lightTypeface, regularTypeface, mediumTypeface, boldTypeface;
    juce::Font lightFont, mediumFont;
    std::unique_ptr<juce::TextLayout> versionText;
    std::unique_ptr<ImageFrames> headerImages;
    std::unique_ptr<juce::Drawable> logo;
    ProductInformation productInformation;
    juce::Image informationIcon, warningIcon, errorIcon;

    JUCE_DECLARE_NON_COPYABLE (kvoxLookAndFeel)
};

/** Fills the rounded panel shape (corner 6) with the panel grey. */
void fillPanelBackground (juce::Graphics& g, int width, int height);

/** Strokes the panel's thin outline, lighter at the top than at the bottom. */
void drawPanelOutline (juce::Graphics& g, int width, int height);

/** fillPanelBackground and drawPanelOutline over the component's size. */
void drawPanel (juce::Graphics& g, const juce::Component& component);

/** The outline colour of a button or editor: bright while down, mid while highlighted, else dark. */
juce::Colour getOutlineColour (bool down, bool highlighted);

/** Strokes the component's rounded outline (corner 4, one pixel) in getOutlineColour. */
void drawRoundedOutline (juce::Graphics& g, const juce::Component& component, bool highlighted, bool down);

/** A recessed field: a shadow 5 pixels deep under the top edge and 3 pixels along the sides. */
void drawInnerShadow (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);

/** One rounded rectangle over the area with the corner size (6 when none is given). */
juce::Path createUniformRoundedRectanglePath (juce::Rectangle<float> area, int cornerSize);
juce::Path createUniformRoundedRectanglePath (juce::Rectangle<float> area);

/** (0, 0, width / 2, height / 2) of the image; all zero for a null image. */
juce::Rectangle<float> getHalfSizeBounds (const juce::Image& image);

/** Draws a stretchable picture from three parts: the ends at their width times the scale, the
    middle filling the rest. A colour that is not opaque draws the images as they are first; a
    colour that is not transparent then tints them as alpha masks. Null images are skipped. */
void drawThreePartImage (juce::Graphics& g, const juce::Image& left, const juce::Image& middle,
                         const juce::Image& right, juce::Rectangle<float> area, float scale, juce::Colour colour);

/** A title in two parts: the first text bright, the second dimmer, its lower-case start (up to its
    first capital) in the light face. */
juce::TextLayout createTwoPartTitleLayout (const juce::String& first, const juce::String& second);

/** The component inside which popup menus should stay, and whether to confine them. */
struct PopupMenuHost
{
    juce::Component* component = nullptr;
    bool confine = false;
};

/** Popup-menu options that open the menu towards the larger half of the target's window and, for
    a confining host, inside a HiddenLayer covering the room above or below the target. */
juce::PopupMenu::Options createConfinedPopupMenuOptions (const juce::PopupMenu::Options& options,
                                                         juce::Component* target, const PopupMenuHost& host);
} // namespace quelmar

/**
    A transparent layer that popup menus open in, so that they stay inside its area. It adds itself
    to its parent, watches the menu windows put into it and deletes itself (through a posted
    message) once the last of them is gone. Message thread only.
*/
class HiddenLayer : public juce::Component, private juce::ComponentListener
{
public:
    /** Adds the layer to the parent, on top, visible, with the bounds (in the parent). */
    HiddenLayer (juce::Component& parent, juce::Rectangle<int> bounds);
    ~HiddenLayer() override;

    /** The components the layer watches (its children). */
    const juce::Array<juce::Component*>& getWatchedComponents() const noexcept { return watched; }

private:
    void childrenChanged() override;
    void componentBeingDeleted (juce::Component& component) override;

    juce::Array<juce::Component*> watched;
};
