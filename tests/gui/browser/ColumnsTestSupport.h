#pragma once

#include "gui/browser/BrowserFolderContainer.h"
#include "gui/browser/BrowserListArea.h"
#include "gui/browser/BrowserPrelistenArea.h"
#include "gui/browser/LibraryItemListBoxModel.h"
#include "gui/browser/LibraryItemRowComponent.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/MouseEvents.h"
#include "tests/gui/browser/BrowserTestFixture.h"

#include <functional>

/**
    The browser's columns over the test bank, driven as a user drives them: rows clicked with
    synthesised mouse events, keys into the columns' key listener, dialogs answered by a call
    posted before the click.
*/
namespace velorin::test
{
class ColumnsTest : public BrowserTest
{
protected:
    BrowserFolderContainer& columns() { return screen->getListArea().getContainer(); }
    BrowserPrelistenArea& prelisten() { return screen->getPrelistenArea(); }

    /** Connects the screen and lets the library's next change open the root column. */
    void openRoot()
    {
        connect();
        screen->resized(); // the list area is placed from the next layout on
        library().rebuildLibrary();
        ASSERT_TRUE (pumpMessagesUntil ([this] { return columns().getNumColumns() > 0; }));
        pumpMessagesFor (10);
    }

    HoverEffectListBox& list (int column) { return *columns().getListBox (column); }
    LibraryItemListBoxModel& model (int column) { return *columns().getModel (column); }

    /** The row of the column whose item has that name; -1 when none has. */
    int rowNamed (int column, const juce::String& name)
    {
        auto& m = model (column);
        for (int row = 0; row < m.getNumRows(); ++row)
            if (m.getItem (row)->getName() == name)
                return row;
        return -1;
    }

    /** The list's own component of the row (what the mouse reaches), scrolled into view. */
    juce::Component* rowHolder (int column, int row)
    {
        list (column).scrollToEnsureRowIsOnscreen (row);
        auto* custom = list (column).getComponentForRowNumber (row);
        return custom != nullptr ? custom->getParentComponent() : nullptr;
    }

    LibraryItemRowComponent* rowComponent (int column, int row)
    {
        list (column).scrollToEnsureRowIsOnscreen (row);
        return dynamic_cast<LibraryItemRowComponent*> (list (column).getComponentForRowNumber (row));
    }

    /** A press and release on the row, at x from its left edge (its middle when negative). */
    void clickRow (int column, int row, juce::ModifierKeys mods = {}, float x = -1.0f)
    {
        auto* holder = rowHolder (column, row);
        ASSERT_NE (holder, nullptr) << "row " << row << " of column " << column;
        juce::Component::SafePointer<juce::Component> safe (holder);
        const juce::Point<float> at (x < 0.0f ? (float) holder->getWidth() * 0.5f : x, (float) holder->getHeight() * 0.5f);
        const auto buttons = mods.isRightButtonDown() ? mods : mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        holder->mouseDown (mouseAt (*holder, at, buttons));
        if (safe != nullptr)
            safe->mouseUp (mouseAt (*safe, at, buttons)); // an up event names the button released
        pumpMessagesFor (5);
    }

    void clickNamed (int column, const juce::String& name, juce::ModifierKeys mods = {})
    {
        const int row = rowNamed (column, name);
        ASSERT_GE (row, 0) << name.toStdString();
        clickRow (column, row, mods);
    }

    /** Opens the columns down to the test bank's Bass folder: root, bank, Loops, Bass. */
    void openBass()
    {
        clickNamed (0, TestBank::title);
        clickNamed (1, "Loops");
        clickNamed (2, "Bass");
        ASSERT_EQ (columns().getNumColumns(), 4);
    }

    bool key (int column, juce::KeyPress press) { return list (column).getKeyListener().keyPressed (press, &list (column)); }

    /** Answers the next modal dialog once it runs: the function gets it and returns the result
        it closes with. */
    void answerNextDialog (std::function<int (juce::Component&)> answer)
    {
        // Polls until a dialog runs; gives up after a few seconds so a test never hangs.
        auto step = std::make_shared<std::function<void()>>();
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;
        std::weak_ptr<std::function<void()>> weakStep = step;
        *step = [this, answer, weakStep, deadline] {
            auto* modal = juce::Component::getCurrentlyModalComponent();
            if (modal == nullptr)
            {
                if (auto again = weakStep.lock(); again != nullptr && juce::Time::getMillisecondCounter() < deadline)
                    juce::Timer::callAfterDelay (pollMs, [again] { (*again)(); }); // paced: a flood starves the modal loop
                return;
            }
            dialogsSeen.add (headlineOf (*modal));
            modal->exitModalState (answer (*modal));
        };
        juce::MessageManager::callAsync ([step] { (*step)(); });
    }

    /** The headline and message texts of a dialog, joined by " | ". */
    static juce::String headlineOf (juce::Component& dialog)
    {
        juce::StringArray texts;
        std::function<void (juce::Component&)> collect = [&] (juce::Component& c) {
            if (auto* label = dynamic_cast<juce::Label*> (&c))
                texts.add (label->getText());
            for (auto* child : c.getChildren())
                collect (*child);
        };
        collect (dialog);
        return texts.joinIntoString (" | ");
    }

    /** Answers the next menu with the entry of that text (0 when none has it), recording it. */
    void answerMenuWith (const juce::String& entry)
    {
        user.menuAnswer = [entry] (const juce::PopupMenu& menu) {
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                if (it.getItem().text == entry)
                    return it.getItem().itemID;
            return 0;
        };
    }

    /** The texts of the last menu shown. */
    juce::StringArray lastMenuTexts()
    {
        juce::StringArray texts;
        if (user.menus.empty())
            return texts;
        for (juce::PopupMenu::MenuItemIterator it (user.menus.back()); it.next();)
            texts.add (it.getItem().text);
        return texts;
    }

    juce::StringArray dialogsSeen;
    static constexpr int pollMs = 5;
};
} // namespace velorin::test
