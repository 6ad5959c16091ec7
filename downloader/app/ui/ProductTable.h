#pragma once

#include "downloader/app/ui/MainWindowParts.h"
#include "downloader/app/ui/ProductRow.h"

class App;

/** A text button that draws only its text, at its own font height, in the on colour while its
    toggle state is on and the off colour otherwise. Hover and press change nothing. */
class ButtonWithCustomFontSize : public juce::TextButton
{
public:
    ButtonWithCustomFontSize (const juce::String& buttonText, float fontHeight);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    const float fontHeight;
};

/**
    The footer's one-line summary of the pending downloads: "3 downloads queued, 1.5 GB remaining"
    with the size in the accent colour. Written on each progress notification from the queued
    products and the one reporting; emptied by any status change or a new list. Message thread only.
*/
class DownloadProgressLabel : public juce::Component,
                              public ProductController::Listener
{
public:
    /** Registers with the product controller. */
    explicit DownloadProgressLabel (App& app);
    ~DownloadProgressLabel() override;

    void paint (juce::Graphics&) override;

    void productsChanged() override;
    void productStatusChanged (int64_t productId) override;
    void productDownloadProgress (int64_t productId, float progress, float speed, bool extracting) override;

    /** The remaining size as the summary writes it: one decimal, "MB" below 1000, else "GB". */
    static juce::String remainingText (float remainingMb);

    const juce::AttributedString& getText() const noexcept { return text; }

private:
    void clear();

    App& app;
    juce::AttributedString text;

    JUCE_DECLARE_NON_COPYABLE (DownloadProgressLabel)
};

namespace ProductTableComponents
{
/** The table's sort toggles ("Sort by:", "A-Z", "Most Recent") over the column captions
    "Product", "Size" and "Status". The toggles follow the product controller's sort order. */
class Header : public juce::Component,
               public ProductController::Listener
{
public:
    explicit Header (App& app);
    ~Header() override;

    /** The product column's least width for its caption centred over it, in the header and in
        the rows: wide enough that the centred caption starts two spaces after the sort row that
        reaches into it. */
    static float productColumnMinimumWidth();
    /** The product column's width in a header or row of that width: its share of 1 against the
        status column's 2 of what the fixed columns leave, widened to the least width for a
        centred caption as far as the status column keeps the width it needs
        (Row::StatusDisplay::neededWidth), and never narrower than a caption at the column's
        right end two spaces after the sort row needs. */
    static float productColumnWidth (float rowWidth);
    /** The product column's width with its caption at its right end two spaces after the sort row. */
    static float captionAtRightEndWidth();

    void resized() override;
    /** Sets the toggles from the model's sort order. */
    void productsChanged() override;

    App& app;
    juce::Label sortByLabel;
    std::unique_ptr<ButtonWithCustomFontSize> byNameButton, mostRecentButton;
    juce::Label productLabel, sizeLabel, statusLabel;

private:
    void updateToggles();

    JUCE_DECLARE_NON_COPYABLE (Header)
};

/** The download summary and "Download All", with room under the list's scroll bar when it shows. */
class Footer : public juce::Component
{
public:
    explicit Footer (App& app);

    void paint (juce::Graphics&) override;
    void resized() override;
    /** Width of the list's scroll bar (0 when none shows): reserves a separator and that gap. */
    void setScrollBarWidth (int width);

    App& app;
    std::unique_ptr<DownloadProgressLabel> progressLabel;
    juce::TextButton downloadAllButton;
    ColouredBox separator { 0xff191919 };
    ColouredBox scrollBarSeparator { 0xff191919 };
    int scrollBarWidth = 0;

private:
    JUCE_DECLARE_NON_COPYABLE (Footer)
};

/** The rows of the list, one per product in list order, stacked 102 apart. */
class Table : public juce::Component
{
public:
    void resized() override;
    /** Rows × 102 − 2 (0 without rows). */
    int getRequiredHeight() const;

    std::vector<std::unique_ptr<Row>> rows;
};

/** A viewport that reports every change of its visible area, and says what to do where the list
    it shows is empty. */
class TableViewport : public juce::Viewport
{
public:
    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;
    void paint (juce::Graphics&) override;

    std::function<void (const juce::Rectangle<int>&)> onVisibleAreaChanged;
    /** Drawn centred over the backdrop while the list is empty; empty while it has rows. */
    juce::String emptyListText;
};
} // namespace ProductTableComponents

/**
    The signed-in user's products: the sort header, a scrolling list of rows and the footer with
    the download summary. The list shows the products in the order it is given; every
    setProducts builds all rows anew and shows the top. Any change of the visible part of the
    list closes the main window's popup. Message thread only.
*/
class ProductTable : public juce::Component
{
public:
    explicit ProductTable (App& app);
    ~ProductTable() override;

    /** Replaces all rows by new ones for the list, in its order, and lays the table out. */
    void setProducts (const std::vector<UserProduct>& products);
    void resized() override;

    /** Opens the row menu ("Go to Store Page", "Uninstall") 150 × 75 as the main window's popup
        at the anchor. The items keep their own copies of what they need. */
    void showProductMenu (const UserProduct& product, juce::Component* anchor);

    static constexpr int headerHeight = 35, headerGap = 2, footerHeight = 35;
    static constexpr int rowHeight = 100, rowMargin = 1, rowPitch = rowHeight + 2 * rowMargin;
    static constexpr int scrollBarThickness = 15;
    static constexpr int menuWidth = 150;

    App& app;
    ProductTableComponents::Header header;
    ProductTableComponents::Table table;
    ProductTableComponents::Footer footer;
    std::unique_ptr<PopupWindow> menuWindow;
    ProductTableComponents::TableViewport viewport;

private:
    JUCE_DECLARE_NON_COPYABLE (ProductTable)
};
