#include "tests/gui/browser/FilterBarTest.h"

#include "audio/engine/VelorinEngineDispatcher.h"
#include "gui/browser/InspireOverlay.h"
#include "gui/browser/InspirePoolUIComponentManager.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "settings/VelorinPreferencesFile.h"
#include "settings/VelorinSettings.h"
#include "tests/common/TestSupport.h"
#include "ui/toolkit/layout/OverlayManager.h"

namespace velorin::test
{
namespace
{
template <typename Type>
Type* findChild (juce::Component& parent, const std::function<bool (Type&)>& accept = nullptr)
{
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<Type*> (child); typed != nullptr && (accept == nullptr || accept (*typed)))
            return typed;

    return nullptr;
}

class InspireOverlay : public FilterBar
{
protected:
    InspireOverlay()
    {
        settings().inpirePoolOverlayHelpWasClosedOnce.set (false);
        settle();
    }

    ~InspireOverlay() override
    {
        settings().inpirePoolOverlayHelpWasClosedOnce.set (false);
    }

    static VelorinSettings& settings() { return *VelorinSettings::getInstance(); }

    void setInspireMode (bool on)
    {
        if (bar().getInspireButton().getToggleState() != on)
            click (bar().getInspireButton());

        ASSERT_EQ (bar().getInspireButton().getToggleState(), on);
    }

    /** Where the host shows overlays; every overlay component is a child of it. */
    juce::Component& overlayLayer() { return host().getOverlayManager().getLayoutComponent(); }
    bool overlayShown() { return overlayLayer().getParentComponent() == &host(); }
    quelmar::Layout::Section* overlaySection() { return host().getOverlayManager().getContentRoot()->findSection ("*/Overlay"); }

    juce::ComboBox* poolBox() { return bar().getPoolManager().getComboBox(); }

    juce::Label* poolSizeLabel()
    {
        auto* section = overlaySection() != nullptr ? overlaySection()->findSection ("Row3/*/Bottom/*/Right/Box/Label") : nullptr;
        return section != nullptr ? dynamic_cast<juce::Label*> (section->getComponent()) : nullptr;
    }

    juce::Button* helpButton()
    {
        return findChild<juce::TextButton> (overlayLayer(), [] (juce::TextButton& b) { return b.getButtonText() == "?"; });
    }

    bool helpRowsShown()
    {
        for (const auto& path : InspireOverlayHelpButton::getHelpRowPaths())
            if (overlaySection()->findSection (path)->getVisibility() != quelmar::Layout::Visibility::visible)
                return false;

        return true;
    }

    /** Picks the box's item at the path as the framework's menu does: the item's callback
        decides whether the box then selects its id. */
    bool pick (std::initializer_list<const char*> path)
    {
        auto* box = poolBox();
        const juce::PopupMenu* level = box->getRootMenu();
        const juce::PopupMenu::Item* found = nullptr;
        auto step = path.begin();

        while (level != nullptr && step != path.end())
        {
            const juce::PopupMenu* next = nullptr;

            for (juce::PopupMenu::MenuItemIterator it (*level, false); it.next();)
                if (it.getItem().text == *step)
                {
                    found = &it.getItem();
                    next = found->subMenu.get();
                    break;
                }

            if (found == nullptr || found->text != *step)
                return false;

            level = next;
            ++step;
        }

        if (found == nullptr || step != path.end())
            return false;

        const bool select = found->customCallback == nullptr || found->customCallback->menuItemTriggered();

        if (select && box != nullptr)
            box->setSelectedId (found->itemID);

        settle();
        return true;
    }

    /** The box's text label, while the box exists. */
    juce::Label* boxLabel() { return poolBox() != nullptr ? findChild<juce::Label> (*poolBox()) : nullptr; }

    /** Clicks into the box's text when its editor is not open, enters the name and presses
        Return (or Escape to cancel). The whole name goes in at once: off screen the editor has
        no keyboard focus, and the label would take a lone first character as committed. */
    void typeIntoBox (const juce::String& name, bool commit = true)
    {
        SCOPED_TRACE ("typing \"" + name.toStdString() + "\"");
        auto* label = boxLabel();
        ASSERT_NE (label, nullptr);

        if (label->getCurrentTextEditor() == nullptr && poolBox()->isTextEditable())
            label->showEditor();

        auto* editor = label->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr) << "the box's text is editable";
        editor->setText (name, false);
        editor->keyPressed (juce::KeyPress (commit ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
        settle();
    }

    juce::StringArray savedPools()
    {
        juce::StringArray names;

        for (auto* pool : library().getSavedPools())
            names.add (pool->getName());

        return names;
    }
};
} // namespace

TEST_F (InspireOverlay, ShownOutsideBrowserOnlyModeAndBuiltAfreshEachTime)
{
    setInspireMode (true);
    ASSERT_EQ (host().overlays.size(), 1u);
    EXPECT_EQ (host().overlays[0].sectionName, "Overlay");
    EXPECT_EQ (host().overlays[0].flags, 10);
    EXPECT_FALSE (host().overlays[0].coversAll);
    EXPECT_TRUE (overlayShown());
    juce::Component::SafePointer<juce::ComboBox> firstBox (poolBox());
    ASSERT_NE (firstBox, nullptr);
    EXPECT_TRUE (firstBox->isVisible() && host().isParentOf (firstBox));

    setBrowserOnly (true);
    EXPECT_FALSE (overlayShown());
    EXPECT_EQ (firstBox, nullptr) << "the overlay's parts die with it";
    EXPECT_EQ (host().getOverlayManager().getContentRoot()->findSection ("*/Overlay"), nullptr);

    setBrowserOnly (false);
    ASSERT_EQ (host().overlays.size(), 2u);
    EXPECT_TRUE (overlayShown());
    EXPECT_NE (poolBox(), nullptr);

    setInspireMode (false);
    EXPECT_FALSE (overlayShown());
    EXPECT_EQ (poolBox(), nullptr);

    // Off in browser-only mode with another overlay shown: that one stays.
    host().showOverlay (std::make_unique<quelmar::Layout::Section> ("Other"), 1, true);
    setBrowserOnly (true);
    setBrowserOnly (false);
    EXPECT_TRUE (overlayShown());
    EXPECT_NE (host().getOverlayManager().getContentRoot()->findSection ("*/Other"), nullptr);
}

TEST_F (InspireOverlay, HelpClosedOnceStaysClosedInLaterOverlays)
{
    setInspireMode (true);
    auto* help = helpButton();
    ASSERT_NE (help, nullptr);
    EXPECT_TRUE (help->getToggleState());
    EXPECT_TRUE (helpRowsShown());

    click (*help);
    EXPECT_FALSE (help->getToggleState());
    EXPECT_FALSE (helpRowsShown());
    EXPECT_TRUE (overlaySection()->findSection ("Row3/Bottom")->isEffectivelyVisible()) << "the pool controls stay";
    EXPECT_TRUE (poolBox()->isVisible());

    ASSERT_TRUE (getPreferencesFile()->saveIfNeeded());
    juce::PropertiesFile written (VelorinPreferencesFile::getDefaultLocation(), VelorinPreferencesFile::getPreferencesOptions());
    EXPECT_EQ (written.getValue ("inpirePoolOverlayHelpWasClosedOnce"), "true");

    setInspireMode (false);
    setInspireMode (true);
    ASSERT_NE (helpButton(), nullptr);
    EXPECT_FALSE (helpButton()->getToggleState());
    EXPECT_FALSE (helpRowsShown());

    click (*helpButton());
    EXPECT_TRUE (helpRowsShown());
}

TEST_F (InspireOverlay, PoolSizeLabelFollowsTheWorkingPool)
{
    setInspireMode (true);
    auto* label = poolSizeLabel();
    ASSERT_NE (label, nullptr);
    const int all = library().getWorkingPoolSampleCount();
    ASSERT_GT (all, 0);
    EXPECT_EQ (label->getText(), juce::String (all));

    auto* bank = library().getSoundbankByTitle (TestBank::title);
    ASSERT_NE (bank, nullptr);
    ASSERT_TRUE (library().removeSoundbankFromWorkingPool (bank));
    settle();
    EXPECT_EQ (label->getText(), "0");

    ASSERT_TRUE (library().addSoundbankToWorkingPool (bank));
    settle();
    EXPECT_EQ (label->getText(), juce::String (all));
}

TEST_F (InspireOverlay, PresenterLetsGoOfTheLibraryWhenItsLabelIsDeleted)
{
    // The presenter's own deletion is deferred; a library gone by then must not be touched
    // (the address sanitizer sees it otherwise).
    auto otherLibrary = std::make_unique<VelorinLibraryDatabase>();
    auto label = std::make_unique<juce::Label>();
    InspirePoolItemPresenter::attachTo (*label, *otherLibrary);
    settle();
    EXPECT_EQ (label->getText(), juce::String (otherLibrary->getWorkingPoolSampleCount()));

    label.reset();
    otherLibrary.reset();
    settle();
}

//==============================================================================
TEST_F (InspireOverlay, WithoutSavedPoolsTheBoxOffersOnlyCreate)
{
    setInspireMode (true);
    ASSERT_NE (poolBox(), nullptr);
    EXPECT_EQ (topLevelTexts (*poolBox()->getRootMenu()), juce::StringArray ({ "Create new pool", "---" }));
    EXPECT_EQ (itemId (*poolBox()->getRootMenu(), { "Create new pool" }), InspirePoolUIComponentManager::createItemId);
    EXPECT_EQ (poolBox()->getText(), "");
}

TEST_F (InspireOverlay, CreatesPoolsAndRefusesEmptyOrTakenNames)
{
    setInspireMode (true);

    ASSERT_TRUE (pick ({ "Create new pool" }));
    EXPECT_EQ (poolBox()->getSelectedId(), 0) << "the pick selects nothing";
    EXPECT_TRUE (poolBox()->isTextEditable());
    typeIntoBox ("Pool A");
    EXPECT_EQ (savedPools(), juce::StringArray ("Pool A"));
    EXPECT_EQ (library().getActivePoolName(), "Pool A");
    EXPECT_EQ (library().getPoolSampleCount ("Pool A"), library().getWorkingPoolSampleCount());
    EXPECT_EQ (poolBox()->getText(), "Pool A");
    EXPECT_FALSE (poolBox()->isTextEditable());
    EXPECT_TRUE (user.warnings.empty());

    struct Case
    {
        const char* typed;
        bool refused;
        juce::StringArray poolsAfter;
        const char* textAfter;
    };

    const Case cases[] = {
        { "", true, { "Pool A" }, "Pool A" },
        { "Pool B", false, { "Pool A", "Pool B" }, "Pool B" },
        { "Pool A", true, { "Pool A", "Pool B" }, "Pool B" },
    };

    for (const auto& c : cases)
    {
        const auto warningsBefore = user.warnings.size();
        ASSERT_TRUE (pick ({ "Create new pool" }));
        typeIntoBox (c.typed);
        EXPECT_EQ (savedPools(), c.poolsAfter) << c.typed;
        EXPECT_EQ (poolBox()->getText(), c.textAfter) << c.typed;
        ASSERT_EQ (user.warnings.size(), warningsBefore + (c.refused ? 1 : 0)) << c.typed;

        if (c.refused)
        {
            EXPECT_EQ (user.warnings.back().title, "Attention");
            EXPECT_EQ (user.warnings.back().message, "This name exits already!");
        }
    }
}

TEST_F (InspireOverlay, LoadsRenamesAndDeletesPools)
{
    setInspireMode (true);
    ASSERT_TRUE (library().createPool ("Pool A", false));
    ASSERT_TRUE (library().createPool ("Pool B", true));
    settle();
    EXPECT_EQ (poolBox()->getText(), "Pool B");
    EXPECT_EQ (topLevelTexts (*poolBox()->getRootMenu()), juce::StringArray ({ "Create new pool", "---", "Pool A", "Pool B" }));

    ASSERT_TRUE (pick ({ "Pool A", "Load" }));
    EXPECT_EQ (library().getActivePoolName(), "Pool A");
    EXPECT_EQ (poolBox()->getText(), "Pool A");

    ASSERT_TRUE (pick ({ "Pool B", "Rename" }));
    EXPECT_EQ (poolBox()->getText(), "Rename");
    EXPECT_TRUE (poolBox()->isTextEditable());

    // Committing the text unchanged runs nothing and the rename still waits.
    typeIntoBox ("Rename");
    EXPECT_EQ (savedPools(), juce::StringArray ({ "Pool A", "Pool B" }));
    EXPECT_EQ (GenericScopedComboBoxInputAction::getNumPending (poolBox()), 1);
    typeIntoBox ("Pool C");
    EXPECT_EQ (savedPools(), juce::StringArray ({ "Pool A", "Pool C" }));
    EXPECT_EQ (poolBox()->getText(), "Pool A");
    EXPECT_TRUE (user.warnings.empty());

    ASSERT_TRUE (pick ({ "Pool C", "Delete" }));
    EXPECT_EQ (savedPools(), juce::StringArray ("Pool A"));
    EXPECT_EQ (topLevelTexts (*poolBox()->getRootMenu()), juce::StringArray ({ "Create new pool", "---", "Pool A" }));

    // A rename to a taken name says so and changes nothing.
    ASSERT_TRUE (library().createPool ("Pool D", false));
    library().sendChangeMessage(); // saving without loading sends none
    settle();
    ASSERT_TRUE (pick ({ "Pool D", "Rename" }));
    typeIntoBox ("Pool A");
    ASSERT_EQ (user.warnings.size(), 1u);
    EXPECT_EQ (user.warnings[0].message, "This name exits already!");
    EXPECT_EQ (savedPools(), juce::StringArray ({ "Pool A", "Pool D" }));
    EXPECT_EQ (poolBox()->getText(), "Pool A");
}

TEST_F (InspireOverlay, ACancelledCreateDoesNotRunOnALaterRename)
{
    setInspireMode (true);
    ASSERT_TRUE (library().createPool ("Pool A", true));
    settle();

    ASSERT_TRUE (pick ({ "Create new pool" }));
    typeIntoBox ("Never", false);
    EXPECT_EQ (savedPools(), juce::StringArray ("Pool A"));

    ASSERT_TRUE (pick ({ "Pool A", "Rename" }));
    EXPECT_EQ (GenericScopedComboBoxInputAction::getNumPending (poolBox()), 1);
    typeIntoBox ("Pool Z");
    EXPECT_EQ (savedPools(), juce::StringArray ("Pool Z"));
    EXPECT_TRUE (user.warnings.empty());
}
} // namespace velorin::test
