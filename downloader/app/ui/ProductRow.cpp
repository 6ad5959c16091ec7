/*
 * Builds one product's row in the table: picture, name, menu button, size and a status area that
 * follows the product controller. The status area subscribes to the controller, and a status
 * change makes it read the new status, choose which controls are visible and lay them out again.
 * Clicks go back to the controller with the product's id, and the display changes only when the
 * controller reports. Progress reports mostly just store numbers, which a timer turns into text
 * while a download runs. The app and the table are used by reference or pointer, so both must
 * outlive the row.
 */
#include "downloader/app/ui/ProductRow.h"

#include "downloader/app/App.h"
#include "downloader/app/ui/ProductTable.h"

#include <cmath>
#include <cstdio>

namespace ProductTableComponents
{
namespace
{
constexpr juce::uint32 missingColour = 0xffdf1379;
constexpr juce::uint32 busyColour = 0xffff5c00;
constexpr juce::uint32 installedColour = 0xff2bf02d;

/** A picture's side, the button sizes and the status display's column heights. */
constexpr float pictureSide = 100.0f, leftMargin = 10.0f, menuColumnWidth = 40.0f, menuButtonSide = 30.0f,
                menuColumnBottomMargin = 5.0f, sizeColumnWidth = 100.0f;
constexpr float barHeight = 20.0f, barTopGap = 30.0f, speedHeight = 30.0f, roundButtonSide = 25.0f, barToButtonGap = 3.0f,
                textButtonWidth = 100.0f, textButtonHeight = 20.0f, speedFontHeight = 12.0f;

// The pattern must take exactly one double. Results longer than 63 characters are cut, still
// terminated.
juce::String format (const char* pattern, double value)
{
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), pattern, value);
    return buffer;
}

juce::FlexItem spacer (float grow) { return juce::FlexItem().withFlex (grow); }

/** The width at which the status word shows whole inside the label's border, in the font it is drawn in. */
float statusWordWidth (juce::Label& label, const juce::String& word)
{
    // A text 71.2 wide counts as 72 + 1 = 73, and with a border of 5 on either side the label
    // needs 83.
    return std::ceil (label.getLookAndFeel().getLabelFont (label).getStringWidthFloat (word)) + 1.0f
           + (float) label.getBorderSize().getLeftAndRight();
}

/** A box centred in the space around it: grow, the control at its size, grow. */
juce::FlexBox centredGroup (juce::Component& control)
{
    // The returned box refers to the control and does not own it. The caller must keep the box
    // alive until its layout has run, since an outer FlexItem only points to it.
    juce::FlexBox group;
    group.flexDirection = juce::FlexBox::Direction::row;
    group.items.add (spacer (1.0f));
    group.items.add (juce::FlexItem (control).withWidth (textButtonWidth).withHeight (textButtonHeight).withAlignSelf (juce::FlexItem::AlignSelf::center));
    group.items.add (spacer (1.0f));
    return group;
}
} // namespace

//==============================================================================
Row::DefaultImage::DefaultImage() : image (juce::Image::ARGB, 100, 100, true)
{
    // The image starts out transparent. The grey frame is drawn last so that it lies over the ends
    // of the red cross.
    juce::Graphics g (image);
    g.setColour (juce::Colour (0xffff0000));
    g.drawLine (0.0f, 0.0f, 100.0f, 100.0f, 5.0f);
    g.drawLine (100.0f, 0.0f, 0.0f, 100.0f, 5.0f);
    g.setColour (juce::Colour (0xff808080));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, 100.0f, 100.0f), 1.0f);
}

std::shared_ptr<Row::DefaultImage> getSharedDefaultImage()
{
    static juce::SpinLock lock;
    // A weak pointer, so the image lives only as long as some row holds it. After the last row
    // goes, the next call draws a new one, and nothing is left for static destruction.
    static std::weak_ptr<Row::DefaultImage> holder;

    // Held over both the check and the creation; otherwise two callers could each find the holder
    // empty and make their own image.
    const juce::SpinLock::ScopedLockType scoped (lock);
    if (auto living = holder.lock())
        return living;
    auto created = std::make_shared<Row::DefaultImage>();
    holder = created;
    return created;
}

//==============================================================================
Row::Row (const UserProduct& productToShow, App& app, ProductTable& table)
    : product (productToShow),
      defaultImage (getSharedDefaultImage()),
      statusDisplay (productToShow.productId, &app)
{
    pictureComponent.setImagePlacement (juce::RectanglePlacement::centred);
    // A product without a valid picture shows the shared placeholder, which this row keeps alive
    // through defaultImage.
    pictureComponent.setImage (product.image.isValid() ? product.image : defaultImage->image);
    addAndMakeVisible (pictureComponent);

    nameLabel.setText (product.productName, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (nameLabel);

    menuButton = std::make_unique<ThreeDottedButton>();
    // The button passes itself along with the product. The table is captured by reference.
    menuButton->onClick = [this, &table] { table.showProductMenu (product, menuButton.get()); };
    addAndMakeVisible (*menuButton);

    sizeLabel.setText (sizeText (product.packages), juce::dontSendNotification);
    sizeLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (sizeLabel);

    addAndMakeVisible (statusDisplay);
}

// Examples: no packages give "0 MB", 850 gives "850 MB", 1000 gives "1 GB", 1500 gives "1.5 GB"
// and 1234 gives "1.23 GB". A gigabyte counts as 1000 MB here.
juce::String Row::sizeText (const std::vector<Api::SoundBankPackage>& packages)
{
    int32_t totalMb = 0;
    for (const auto& package : packages)
        totalMb += package.sizeMb;

    auto total = (float) totalMb;
    const char* unit = " MB";
    if (total >= 1000.0f)
    {
        total = total / 1000.0f;
        unit = " GB";
    }

    // Up to six significant digits without trailing zeros; a total with three decimals is
    // rounded to two, which then keep their zeros ("1.00 GB" is not quite 1 GB).
    auto number = format ("%g", total);
    // The two texts match only when %g itself needed three decimals: 1.234 reads the same both
    // ways, while 1.5 differs from "1.500" and stays short.
    if (number == format ("%.3f", total))
        number = format ("%.2f", total);
    return number + unit;
}

void Row::resized()
{
    juce::FlexBox menuColumn;
    menuColumn.flexDirection = juce::FlexBox::Direction::row;
    // The menu button is dereferenced unchecked, so the row must not be given a size before the
    // constructor has created it.
    menuColumn.items.add (juce::FlexItem (*menuButton).withWidth (menuButtonSide).withHeight (menuButtonSide).withAlignSelf (juce::FlexItem::AlignSelf::center));

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.items.add (juce::FlexItem().withWidth (leftMargin));
    box.items.add (juce::FlexItem (pictureComponent).withMinWidth (pictureSide).withMinHeight (pictureSide));
    // Takes the width from the table header's own calculation for the same total width, which
    // keeps the name under its column title.
    box.items.add (juce::FlexItem (nameLabel).withWidth (ProductTableComponents::Header::productColumnWidth ((float) getWidth())));
    // The bottom margin makes this column 5 pixels shorter, so the centred button sits 2.5 pixels
    // above the row's middle.
    box.items.add (juce::FlexItem (menuColumn).withWidth (menuColumnWidth).withMargin ({ 0.0f, 0.0f, menuColumnBottomMargin, 0.0f }));
    box.items.add (juce::FlexItem (sizeLabel).withWidth (sizeColumnWidth));
    // The only growing item, so the status area gets all the width the other columns leave.
    box.items.add (juce::FlexItem (statusDisplay).withFlex (2.0f));
    box.performLayout (getLocalBounds());
}

//==============================================================================
Row::StatusDisplay::StatusDisplay (int64_t id, App* owner) : productId (id), app (owner)
{
    statusLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (statusLabel);

    downloadButton = std::make_unique<RoundedEdgesButton> ("Download");
    downloadButton->onClick = [this] { app->getProductController().downloadProduct (productId); };
    // Added hidden, like the other controls below except the status word; productStatusChanged
    // decides which of them show.
    addChildComponent (*downloadButton);

    // The bar is given the address of the progress member, which productDownloadProgress
    // overwrites.
    progressBar = std::make_unique<OutlinedLinearProgressBar> (&progress);
    addChildComponent (*progressBar);

    speedLabel.setFont (juce::Font (speedFontHeight, juce::Font::plain));
    speedLabel.setJustificationType (juce::Justification::centredTop);
    addChildComponent (speedLabel);

    pauseButton = std::make_unique<PauseDownloadButton>();
    pauseButton->onClick = [this] { app->getProductController().stopDownloads (productId); };
    forceButton = std::make_unique<ForceDownloadButton>();
    forceButton->onClick = [this] { app->getProductController().forceDownload (productId); };
    resumeButton = std::make_unique<ResumeDownloadButton>();
    resumeButton->onClick = [this] { app->getProductController().downloadProduct (productId); };
    addChildComponent (*pauseButton);
    addChildComponent (*forceButton);
    addChildComponent (*resumeButton);

    importButton = std::make_unique<RoundedEdgesButton> ("Import");
    importButton->onClick = [this] { app->getProductController().importProduct (productId); };
    addChildComponent (*importButton);

    // Must come after all the controls exist: productStatusChanged and the resized it calls
    // dereference every one of them. The direct call then fills in the present status without
    // waiting for a change.
    app->getProductController().addListener (this);
    productStatusChanged (productId);
}

Row::StatusDisplay::~StatusDisplay()
{
    // Without this the controller would keep a pointer to a destroyed display and call it at the
    // next change.
    app->getProductController().removeListener (this);
}

// Adds up the widest status word shown beside a bar, a bar wide enough for its longest percentage
// text, "100.0% (Extracting...)", and 3 + 25 pixels for the gap and the round button.
float Row::StatusDisplay::neededWidth()
{
    // A temporary label supplies the font and border, so the measuring depends on no existing
    // display.
    juce::Label label;
    label.setLookAndFeel (&juce::LookAndFeel::getDefaultLookAndFeel());
    float word = 0.0f;
    // Exactly the statuses for which productStatusChanged shows the bar; a change to one list
    // belongs in the other.
    for (const auto shown : { ProductStatus::paused, ProductStatus::queued, ProductStatus::downloading, ProductStatus::importing })
        word = juce::jmax (word, statusWordWidth (label, statusText (shown)));
    // Detaches the label from the look before the label is destroyed.
    label.setLookAndFeel (nullptr);
    return word + OutlinedLinearProgressBar::widthShowing (percentageText (1.0f, true), barHeight) + barToButtonGap + roundButtonSide;
}

// Queued and importing share the word of a running download; the text on the bar tells them apart.
juce::String Row::StatusDisplay::statusText (ProductStatus status)
{
    switch (status)
    {
        case ProductStatus::missing: return "Missing";
        case ProductStatus::paused: return "Paused";
        case ProductStatus::queued:
        case ProductStatus::downloading:
        case ProductStatus::importing: return "Downloading";
        case ProductStatus::notImported: return "Not Imported";
        case ProductStatus::installed: return "Installed";
    }
    // Reached only by a value outside the enumeration. With no default case, compilers can warn
    // when a new status is not handled.
    return {};
}

// Missing and installed have colours of their own; every other status falls through to the busy
// colour, including a product that is not yet imported.
juce::Colour Row::StatusDisplay::statusColour (ProductStatus status)
{
    switch (status)
    {
        case ProductStatus::missing: return juce::Colour (missingColour);
        case ProductStatus::installed: return juce::Colour (installedColour);
        case ProductStatus::paused:
        case ProductStatus::queued:
        case ProductStatus::downloading:
        case ProductStatus::importing:
        case ProductStatus::notImported: break;
    }
    return juce::Colour (busyColour);
}

juce::String Row::StatusDisplay::percentageText (float value, bool isExtracting)
{
    // The value is a fraction and is not clamped: 0.4567 gives "45.7%", with the extracting note
    // appended on request.
    return format ("%.1f", (double) value * 100.0) + "%" + (isExtracting ? " (Extracting...)" : "");
}

juce::String Row::StatusDisplay::speedText (float value)
{
    // No unit conversion takes place: 12.5 gives "12.50 MBit/s".
    return format ("%.2f", (double) value) + " MBit/s";
}

void Row::StatusDisplay::productStatusChanged (int64_t id)
{
    // The controller's listeners hear about every product, so reports for other rows are dropped
    // here.
    if (id != productId)
        return;

    // The notification carries only the id, so the status is read back from the controller and
    // kept for the progress reports that follow.
    status = app->getProductController().getProductStatus (productId);
    statusLabel.setText (statusText (status), juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, statusColour (status));

    using S = ProductStatus;
    const auto showsBar = status == S::paused || status == S::queued || status == S::downloading || status == S::importing;
    downloadButton->setVisible (status == S::missing);
    progressBar->setVisible (showsBar);
    speedLabel.setVisible (status == S::downloading);
    pauseButton->setVisible (status == S::downloading);
    forceButton->setVisible (status == S::queued);
    resumeButton->setVisible (status == S::paused);
    importButton->setVisible (status == S::notImported);

    // Queued and importing show a fixed text. Paused and downloading show the last stored
    // percentage, so a paused bar keeps its figure.
    if (status == S::queued)
        progressBar->setButtonText ("In Queue");
    else if (status == S::importing)
        progressBar->setButtonText ("Importing...");
    else if (status == S::paused || status == S::downloading)
        updateProgressText();

    // Only a running download needs its text refreshed; stopping the timer in other statuses keeps
    // it from overwriting "In Queue" or "Importing...".
    if (status == S::downloading)
        startTimer (refreshIntervalMs);
    else
        stopTimer();

    // Called by hand because a change of visibility does not change the size. It must follow the
    // setVisible calls, as the layout reads them.
    resized();
}

// Stores the figures without touching the labels, so the text changes at the timer's pace however
// often reports arrive.
void Row::StatusDisplay::productDownloadProgress (int64_t id, float fraction, float newSpeed, bool isExtracting)
{
    if (id != productId)
        return;
    extracting = isExtracting;
    progress = fraction;
    speed = newSpeed;
    // No timer runs while paused, so a late report has to update the text itself. In the queued
    // and importing statuses the fixed text stays.
    if (status == ProductStatus::paused)
        updateProgressText();
}

void Row::StatusDisplay::updateProgressText()
{
    progressBar->setButtonText (percentageText (progress, extracting));
    speedLabel.setText (speedText (speed), juce::dontSendNotification);
}

void Row::StatusDisplay::timerCallback() { updateProgressText(); }

void Row::StatusDisplay::resized()
{
    // The 30 pixels above the bar balance the 30 of the speed label below, which puts the bar
    // itself at mid-height. In a height of 110 the spacers get 15 each and the bar spans 45 to 65,
    // centred on 55.
    juce::FlexBox progressColumn;
    progressColumn.flexDirection = juce::FlexBox::Direction::column;
    progressColumn.items.add (spacer (1.0f));
    progressColumn.items.add (juce::FlexItem().withHeight (barTopGap));
    progressColumn.items.add (juce::FlexItem (*progressBar).withHeight (barHeight));
    progressColumn.items.add (juce::FlexItem (speedLabel).withHeight (speedHeight));
    progressColumn.items.add (spacer (1.0f));

    juce::FlexBox pauseColumn;
    pauseColumn.flexDirection = juce::FlexBox::Direction::column;
    pauseColumn.items.add (spacer (1.0f));
    // Laid out even while the pause button is hidden, because its place is reused for the other
    // round buttons at the end.
    pauseColumn.items.add (juce::FlexItem (*pauseButton).withHeight (roundButtonSide));
    pauseColumn.items.add (spacer (1.0f));

    juce::FlexBox progressGroup;
    progressGroup.flexDirection = juce::FlexBox::Direction::row;
    progressGroup.items.add (juce::FlexItem (progressColumn).withFlex (1.0f));
    progressGroup.items.add (juce::FlexItem().withWidth (barToButtonGap));
    progressGroup.items.add (juce::FlexItem (pauseColumn).withWidth (roundButtonSide));

    auto downloadGroup = centredGroup (*downloadButton);
    auto importGroup = centredGroup (*importButton);

    constexpr float groupGrow = 3.0f;
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    // The word takes its share of 1 against the controls' 3, but at least the width it shows whole in.
    const auto hasProgress = progressBar->isVisible();
    // An installed product has no controls, so its status word is centred over the whole width.
    const auto hasGroup = hasProgress || downloadButton->isVisible() || importButton->isVisible();
    const auto wordShare = (float) getWidth() / (1.0f + groupGrow);
    // At a width of 400 the share is 100: a word needing 83 gets 100 and leaves 300 to the
    // controls, one needing 120 gets 120 and leaves 280.
    box.items.add (hasGroup ? juce::FlexItem (statusLabel).withWidth (juce::jmax (wordShare, statusWordWidth (statusLabel, statusLabel.getText())))
                            : juce::FlexItem (statusLabel).withFlex (1.0f));
    if (hasProgress)
        box.items.add (juce::FlexItem (progressGroup).withFlex (groupGrow));
    if (downloadButton->isVisible())
        box.items.add (juce::FlexItem (downloadGroup).withFlex (groupGrow));
    if (importButton->isVisible())
        box.items.add (juce::FlexItem (importGroup).withFlex (groupGrow));
    box.performLayout (getLocalBounds());

    // The resume and force buttons stand where the pause button would.
    const auto roundBounds = hasProgress ? pauseButton->getBoundsInParent() : juce::Rectangle<int>();
    // Read after performLayout, which has just placed the pause button. The three buttons share
    // one parent, so its bounds apply to the others unchanged. Without a bar both get empty
    // bounds, and they are hidden then anyway.
    forceButton->setBounds (roundBounds);
    resumeButton->setBounds (roundBounds);
}
} // namespace ProductTableComponents
