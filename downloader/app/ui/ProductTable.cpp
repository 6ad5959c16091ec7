/*
 * Shows the product list as a header with the sort controls, a scrolling column of rows and a
 * footer with the download total. Data arrives through setProducts, which replaces the rows and
 * then runs the layout itself, since the height of the list follows from the number of rows. That
 * layout also gives the header the width of the rows and tells the footer how much room the scroll
 * bar takes. Sort clicks go to the product controller, and the buttons are then set from the
 * model. The header and the progress label listen to the controller from construction to
 * destruction, so it must outlive them.
 */
#include "downloader/app/ui/ProductTable.h"

#include "downloader/app/App.h"
#include "downloader/app/ui/DesktopSeams.h"
#include "downloader/app/ui/MainWindow.h"
#include "downloader/app/ui/OrvaneDownloaderLookAndFeel.h"
#include "settings/LegibleText.h"

#include <cmath>
#include <cstdio>

namespace
{
// The colours are 0xAARRGGBB, with ff in front for opaque. The accent marks the chosen sort order
// and the amount left to download.
constexpr juce::uint32 accentColour = 0xffff5c00;
constexpr juce::uint32 backdropColour = 0xff191919;
constexpr juce::uint32 panelColour = 0xff292a2b;
/** The header's own texts; the sort row's widths are made from them. */
const char* const sortCaption = "Sort by:";
const char* const byNameText = "A-Z";
const char* const mostRecentText = "Most Recent";
const char* const productCaption = "Product";
/** What the list says while the account has no products. */
const char* const emptyListText = "Your account has no soundbanks yet.\n"
                                  "Soundbanks you buy or register in the shop appear here the next time you log in.";
/** The header's texts: 12 raised to legible capitals. */
float headerFontHeight() { return OrvaneDownloaderLookAndFeel::legibleHeight (12.0f); }

// Does nothing when there is no main window, so the scroll callback and the menu handlers can call
// it without a check of their own.
void closePopupOf (App& app)
{
    if (auto* window = app.getMainWindow())
        window->closePopup();
}
} // namespace

//==============================================================================
ButtonWithCustomFontSize::ButtonWithCustomFontSize (const juce::String& buttonText, float height)
    : juce::TextButton (buttonText), fontHeight (height)
{
}

// Draws the text alone, with no background and no hover or pressed look. The toggle state picks
// the colour, which is how the active sort order shows.
void ButtonWithCustomFontSize::paintButton (juce::Graphics& g, bool, bool)
{
    g.setFont (g.getCurrentFont().withHeight (fontHeight));
    g.setColour (findColour (getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    drawTextLine (g, getButtonText(), getLocalBounds().toFloat(), juce::Justification::centred, false);
}

//==============================================================================
DownloadProgressLabel::DownloadProgressLabel (App& newApp) : app (newApp)
{
    text.setJustification (juce::Justification::left);
    text.setWordWrap (juce::AttributedString::byWord);
    text.setLineSpacing (0.0f);
    app.getProductController().addListener (this);
}

DownloadProgressLabel::~DownloadProgressLabel()
{
    app.getProductController().removeListener (this);
}

void DownloadProgressLabel::paint (juce::Graphics& g)
{
    drawAttributedText (g, text, getLocalBounds().toFloat(), 1);
}

void DownloadProgressLabel::clear()
{
    text.clear();
    repaint();
}

// A changed list or status makes the last total stale, so the text is emptied; the next progress
// report builds it again.
void DownloadProgressLabel::productsChanged() { clear(); }
void DownloadProgressLabel::productStatusChanged (int64_t) { clear(); }

// The switch to GB comes at 1000, not 1024: 850 gives "850.0 MB" and 1500 gives "1.5 GB".
juce::String DownloadProgressLabel::remainingText (float remainingMb)
{
    char buffer[64];
    if (remainingMb >= 1000.0f)
        std::snprintf (buffer, sizeof (buffer), "%.1f GB", (double) (remainingMb / 1000.0f));
    else
        std::snprintf (buffer, sizeof (buffer), "%.1f MB", (double) remainingMb);
    return buffer;
}

// Adds the total up anew from the whole model on each report, so no running sum can drift. With
// 1000 MB downloading at 0.25 and 450 MB queued, 750 + 450 = 1200, shown as "2 downloads queued,
// 1.2 GB remaining".
void DownloadProgressLabel::productDownloadProgress (int64_t productId, float progress, float, bool)
{
    int count = 0;
    float remaining = 0.0f;
    auto& controller = app.getProductController();
    for (const auto& product : app.getModel().products)
    {
        int32_t sizeMb = 0;
        for (const auto& package : product.packages)
            sizeMb += package.sizeMb;

        const auto status = controller.getProductStatus (product.productId);
        // The fraction belongs to the reported product alone, so it is applied only to that one;
        // queued products count with their full size.
        if (status == ProductStatus::downloading && product.productId == productId)
        {
            remaining += (1.0f - progress) * (float) sizeMb;
            ++count;
        }
        else if (status == ProductStatus::queued)
        {
            remaining += (float) sizeMb;
            ++count;
        }
    }

    text.clear();
    if (count > 0)
    {
        const auto textColour = findColour (juce::Label::textColourId);
        const auto countText = count == 1 ? juce::String ("1 download") : juce::String (count) + " downloads";
        const juce::Font font (OrvaneDownloaderLookAndFeel::legibleFontHeight()); // the string's default font has small capitals
        text.append (countText + " queued, ", font, textColour);
        text.append (remainingText (remaining), font, juce::Colour (accentColour));
        text.append (" remaining", font, textColour);
        text.setJustification (juce::Justification::centred);
    }
    // Needed for a count of zero too, when the text was just cleared and the old one must vanish.
    repaint();
}

namespace ProductTableComponents
{
//==============================================================================
Header::Header (App& newApp) : app (newApp)
{
    sortByLabel.setText (sortCaption, juce::dontSendNotification);
    sortByLabel.setJustificationType (juce::Justification::left);
    sortByLabel.setFont (juce::Font (headerFontHeight(), juce::Font::plain));
    // A scale of 1 stops the label from squeezing its text. Together with the zero border this
    // makes the text exactly as wide as SortRowWidths measures it.
    sortByLabel.setMinimumHorizontalScale (1.0f);
    sortByLabel.setBorderSize (juce::BorderSize<int> (0));
    addAndMakeVisible (sortByLabel);

    byNameButton = std::make_unique<ButtonWithCustomFontSize> (byNameText, headerFontHeight());
    // The click only asks for the order; the button lights up when productsChanged reads the new
    // order from the model.
    byNameButton->onClick = [this] { app.getProductController().setSortOrder (ProductSortOrder::byName); };
    mostRecentButton = std::make_unique<ButtonWithCustomFontSize> (mostRecentText, headerFontHeight());
    mostRecentButton->onClick = [this] { app.getProductController().setSortOrder (ProductSortOrder::mostRecent); };
    for (auto* button : { byNameButton.get(), mostRecentButton.get() })
    {
        button->setColour (juce::TextButton::textColourOnId, juce::Colour (accentColour));
        // A click must not flip the state by itself, or clicking the active order would switch its
        // highlight off.
        button->setClickingTogglesState (false);
        button->setToggleable (true);
        addAndMakeVisible (*button);
    }

    for (auto [label, caption] : { std::pair (&productLabel, productCaption), std::pair (&sizeLabel, "Size"), std::pair (&statusLabel, "Status") })
    {
        label->setText (caption, juce::dontSendNotification);
        label->setJustificationType (juce::Justification::centred);
        label->setFont (juce::Font (headerFontHeight(), juce::Font::plain));
        addAndMakeVisible (*label);
    }

    // The sort controls run into the "Product" column and must stay clickable there.
    mostRecentButton->toFront (false);

    // Registered last because updateToggles uses both buttons unchecked. The direct call shows the
    // present order without waiting for a change.
    app.getProductController().addListener (this);
    updateToggles();
}

Header::~Header()
{
    app.getProductController().removeListener (this);
}

void Header::productsChanged() { updateToggles(); }

// Sets both buttons from the one order in the model, so they cannot both be lit. Without
// dontSendNotification, setting a state could count as a click and ask for a sort again.
void Header::updateToggles()
{
    const auto order = app.getModel().sortOrder;
    byNameButton->setToggleState (order == ProductSortOrder::byName, juce::dontSendNotification);
    mostRecentButton->setToggleState (order == ProductSortOrder::mostRecent, juce::dontSendNotification);
}

namespace
{
// Together the fixed columns take 250 pixels; the product and status columns divide the rest.
constexpr float leftMargin = 10.0f, pictureColumn = 100.0f, menuColumn = 40.0f, sizeColumn = 100.0f;

/** The sort row's widths: the caption as wide as its text and half a space, each button as wide
    as its text and a space (at least the 30 and 60 the 12-pixel texts had), so the texts, each
    button's centred in it, stand a space apart as the header's words do. */
struct SortRowWidths
{
    float caption, byName, mostRecent;

    // Measures the texts at each construction, so the widths follow the font height in force at
    // that moment.
    SortRowWidths()
    {
        const juce::Font font (headerFontHeight());
        // A pixel more at each end than the space: the boxes are placed on whole pixels.
        const auto halfSpace = font.getStringWidthFloat (" ") / 2.0f + 1.0f;
        caption = font.getStringWidthFloat (sortCaption) + halfSpace;
        byName = juce::jmax (30.0f, font.getStringWidthFloat (byNameText) + 2.0f * halfSpace);
        mostRecent = juce::jmax (60.0f, font.getStringWidthFloat (mostRecentText) + 2.0f * halfSpace);
    }

    float total() const { return caption + byName + mostRecent; }
};
} // namespace

// Picks the widest of three candidates. Say the centred caption needs 230, the caption at the
// right end 145 and the status 250. A row of 850 leaves 600 free: a third is 200, the centred
// width is the smaller of 230 and 350, so the column gets 230. A row of 700 leaves 450: a third is
// 150, the status allows 200, so the column gets 200 and resized moves the caption to the right.
float Header::productColumnWidth (float rowWidth)
{
    // A third of what the fixed columns leave, as the column's share of 1 against the status's 2.
    const auto free = rowWidth - (leftMargin + pictureColumn + menuColumn + sizeColumn);
    const auto share = free / 3.0f;
    const auto centred = juce::jmin (productColumnMinimumWidth(), std::floor (free - Row::StatusDisplay::neededWidth()));
    // The caption's width at the right end is the floor, even where the status display then gets
    // less than it needs.
    return juce::jmax (share, centred, captionAtRightEndWidth());
}

namespace
{
/** Where the sort row ends, with the two spaces the "Product" caption keeps after it. */
float sortRowEndWithGap()
{
    const juce::Font font (headerFontHeight());
    return leftMargin + SortRowWidths().total() + 2.0f * font.getStringWidthFloat (" ");
}

/** The "Product" caption's width as a label draws it, inside its border. */
float captionTextWidth() { return std::ceil (juce::Font (headerFontHeight()).getStringWidthFloat (productCaption)); }
} // namespace

// A centred caption has equal space on both sides, so the part of the column the sort row covers
// counts twice. If the sort row with its gap ends at 200, it reaches 90 past the column's start at
// 110; a caption of 50 then needs 2 × 90 + 50 = 230.
float Header::productColumnMinimumWidth()
{
    // The "Product" caption is centred over its column and starts two spaces after the sort
    // row, which begins at the left margin and reaches into the column.
    return std::ceil (2.0f * (sortRowEndWithGap() - (leftMargin + pictureColumn)) + captionTextWidth());
}

float Header::captionAtRightEndWidth()
{
    // The caption at the column's right end, inside the label's border, two spaces after the sort row.
    return std::ceil (sortRowEndWithGap() - (leftMargin + pictureColumn) + captionTextWidth()
                      + (float) juce::Label().getBorderSize().getRight());
}

void Header::resized()
{
    juce::FlexBox columns;
    columns.flexDirection = juce::FlexBox::Direction::row;
    columns.items.add (juce::FlexItem().withWidth (leftMargin));
    columns.items.add (juce::FlexItem().withMinWidth (pictureColumn));
    columns.items.add (juce::FlexItem (productLabel).withWidth (productColumnWidth ((float) getWidth())));
    columns.items.add (juce::FlexItem().withWidth (menuColumn));
    columns.items.add (juce::FlexItem (sizeLabel).withWidth (sizeColumn));
    // The only item that grows, so the status column takes all that the others leave.
    columns.items.add (juce::FlexItem (statusLabel).withFlex (2.0f));
    columns.performLayout (getLocalBounds());
    // Where the column is too narrow for its caption centred after the sort row, the caption
    // stands at the column's right end.
    const auto centred = (float) productLabel.getWidth() >= productColumnMinimumWidth() - 0.5f;
    // Half a pixel of tolerance keeps a rounding difference between the whole-pixel label and the
    // computed width from changing the justification.
    productLabel.setJustificationType (centred ? juce::Justification::centred : juce::Justification::centredRight);

    const SortRowWidths widths;
    juce::FlexBox sortRow;
    sortRow.flexDirection = juce::FlexBox::Direction::row;
    sortRow.items.add (juce::FlexItem (sortByLabel).withWidth (widths.caption));
    sortRow.items.add (juce::FlexItem (*byNameButton).withWidth (widths.byName));
    sortRow.items.add (juce::FlexItem (*mostRecentButton).withWidth (widths.mostRecent));
    // Item 1 is the empty picture column, whose left edge is where the sort row starts. Its bounds
    // are valid only after performLayout, and the index must follow any change to the items above.
    // The row gets the full header width, since 100 pixels would make the flex box shrink the
    // buttons.
    const auto& anchor = columns.items.getReference (1).currentBounds;
    sortRow.performLayout (juce::Rectangle<float> (anchor.getX(), anchor.getY(), juce::jmax (0.0f, (float) getWidth()), anchor.getHeight()));
}

//==============================================================================
Footer::Footer (App& newApp) : app (newApp)
{
    progressLabel = std::make_unique<DownloadProgressLabel> (app);
    addAndMakeVisible (*progressLabel);

    downloadAllButton.setButtonText ("Download All");
    downloadAllButton.onClick = [this] { app.getProductController().downloadAll(); };
    addAndMakeVisible (downloadAllButton);

    addAndMakeVisible (separator);
    // Added hidden; setScrollBarWidth shows it once a scroll bar takes up room.
    addChildComponent (scrollBarSeparator);
}

void Footer::paint (juce::Graphics& g) { g.fillAll (juce::Colour (panelColour)); }

void Footer::setScrollBarWidth (int width)
{
    scrollBarWidth = width;
    scrollBarSeparator.setVisible (width > 0);
    // The footer's own bounds have not changed, so nothing else would trigger this layout.
    resized();
}

void Footer::resized()
{
    constexpr float separatorWidth = 3.0f, buttonWidth = 150.0f;
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.items.add (juce::FlexItem (*progressLabel).withFlex (1.0f));
    box.items.add (juce::FlexItem (separator).withWidth (separatorWidth));
    box.items.add (juce::FlexItem (downloadAllButton).withWidth (buttonWidth));
    // Keeps the button clear of the strip under the scroll bar. In a footer 600 wide, a bar of 12
    // leaves the label 600 - 3 - 150 - 3 - 12 = 432 instead of 447.
    if (scrollBarWidth > 0)
    {
        box.items.add (juce::FlexItem (scrollBarSeparator).withWidth (separatorWidth));
        box.items.add (juce::FlexItem().withWidth ((float) scrollBarWidth));
    }
    box.performLayout (getLocalBounds());
}

//==============================================================================
int Table::getRequiredHeight() const
{
    // Without rows the subtraction would go below zero, hence the lower limit.
    return juce::jmax (0, (int) rows.size() * ProductTable::rowPitch - 2 * ProductTable::rowMargin);
}

void Table::resized()
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    const auto margin = (float) ProductTable::rowMargin;
    for (auto& row : rows)
        box.items.add (juce::FlexItem (*row).withHeight ((float) ProductTable::rowHeight).withMargin ({ margin, 0.0f, margin, 0.0f }));
    box.performLayout (getLocalBounds());
}

void TableViewport::visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea)
{
    if (onVisibleAreaChanged)
        onVisibleAreaChanged (newVisibleArea);
}

void TableViewport::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backdropColour));
    // The text is set only while the list is empty; otherwise the background is all there is to
    // paint.
    if (emptyListText.isEmpty())
        return;
    constexpr int margin = 20, lines = 4;
    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (juce::Font (OrvaneDownloaderLookAndFeel::legibleFontHeight()));
    drawFittedTextLines (g, emptyListText, getLocalBounds().reduced (margin), juce::Justification::centred, lines, 1.0f);
}
} // namespace ProductTableComponents

//==============================================================================
ProductTable::ProductTable (App& newApp) : app (newApp), header (newApp), footer (newApp)
{
    addAndMakeVisible (header);
    addAndMakeVisible (footer);

    // The table is a member, so false keeps the viewport from deleting it.
    viewport.setViewedComponent (&table, false);
    viewport.setScrollBarsShown (true, false, false, false);
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    viewport.setScrollBarThickness (scrollBarThickness);
    // A popup is anchored to a button in a row, so it closes as soon as the rows move beneath it.
    viewport.onVisibleAreaChanged = [this] (const juce::Rectangle<int>&) { closePopupOf (app); };
    addAndMakeVisible (viewport);
}

ProductTable::~ProductTable()
{
    // Tearing the viewport down reports a last area change; the window may be going already.
    viewport.onVisibleAreaChanged = nullptr;
    // Detaches the table while both it and the viewport still exist.
    viewport.setViewedComponent (nullptr, false);
}

// Drops all rows and builds new ones, so any pointer to an old row or its product is invalid
// afterwards.
void ProductTable::setProducts (const std::vector<UserProduct>& products)
{
    table.rows.clear();
    for (const auto& product : products)
        table.rows.push_back (std::make_unique<ProductTableComponents::Row> (product, app, *this));
    for (auto& row : table.rows)
        table.addAndMakeVisible (*row);
    viewport.emptyListText = products.empty() ? juce::String (emptyListText) : juce::String();
    viewport.repaint();
    // Called directly because the component keeps its size while the height of the table changes
    // with the row count.
    resized();
}

void ProductTable::resized()
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.items.add (juce::FlexItem (header).withHeight ((float) headerHeight));
    box.items.add (juce::FlexItem().withHeight ((float) headerGap));
    box.items.add (juce::FlexItem (viewport).withFlex (1.0f));
    box.items.add (juce::FlexItem (footer).withHeight ((float) footerHeight));
    box.performLayout (getLocalBounds());

    // The rows leave room for a scroll bar whether or not it shows yet.
    const auto width = viewport.getMaximumVisibleWidth() - scrollBarThickness;
    table.setBounds (0, 0, width, table.getRequiredHeight());
    // setBounds calls resized only when the size changes. New rows in the same number leave it
    // equal, and without this call they would stay without bounds.
    table.resized();
    // Narrows the header to the width of the rows so that its columns are computed from the same
    // width. This must follow the flex layout, which stretches it to the full width.
    header.setSize (juce::jmax (width, 0), header.getHeight());

    // A negative top means the list is scrolled, so some of it is hidden even if its bottom edge
    // is in view.
    const auto fits = table.getY() >= 0 && table.getBottom() <= viewport.getHeight();
    footer.setScrollBarWidth (fits ? 0 : scrollBarThickness);
}

void ProductTable::showProductMenu (const UserProduct& product, juce::Component* anchor)
{
    // The handlers run later, when the list may have been rebuilt and the row owning this product
    // deleted. They therefore capture copies and the app pointer, never the product or this table.
    const auto productId = product.productId;
    const auto shopUrl = product.shopUrl;
    App* const owner = &app;

    std::vector<std::unique_ptr<juce::TextButton>> items;
    items.push_back (std::make_unique<juce::TextButton> ("Go to Store Page"));
    items.back()->onClick = [owner, shopUrl]
    {
        // Closing the popup deletes this handler: nothing of it is used after that.
        auto& shownApp = *owner;
        // Without a shop address the item merely closes the menu.
        if (! shopUrl.isEmpty())
            DesktopSeams::openWebPage (shopUrl);
        closePopupOf (shownApp);
    };
    items.push_back (std::make_unique<juce::TextButton> ("Uninstall"));
    const auto status = app.getProductController().getProductStatus (productId);
    // Checked once, as the menu opens; in any other status the item is shown but disabled.
    items.back()->setEnabled (status == ProductStatus::notImported || status == ProductStatus::installed);
    items.back()->onClick = [owner, productId]
    {
        auto& shownApp = *owner;
        // Must come before closing, because productId is stored in the handler that closing
        // deletes.
        shownApp.getProductController().uninstallProduct (productId);
        closePopupOf (shownApp);
    };

    menuWindow = std::make_unique<PopupWindow>();
    for (auto& item : items)
        menuWindow->addButton (std::move (item));

    // Moves the window out of the member, which is empty again afterwards. Both sizes are read
    // before the call below gives the window away; without a main window it is deleted on return.
    auto window = std::move (menuWindow);
    const auto height = PopupWindow::heightForButtons (window->getNumButtons());
    const auto width = window->widthFor (menuWidth);
    if (auto* mainWindow = app.getMainWindow())
        mainWindow->showPopup (std::move (window), width, height, anchor);
}
