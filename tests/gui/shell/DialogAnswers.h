#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>

namespace velorin::test
{
/**
    Answers the toolkit dialogs a handler runs modally as a user does: each new modal component
    gets the next scripted answer, a click (triggerClick) on its button with that text. The texts
    of every label of each dialog are recorded. A dialog with no answer left, or without the
    button, is closed with 0 and recorded as unexpected, so a test never hangs on it.
*/
class DialogAnswers : private juce::Timer
{
public:
    explicit DialogAnswers (std::initializer_list<const char*> buttonTexts = {})
    {
        for (auto* text : buttonTexts)
            answers.push_back (text);

        constexpr int pollMs = 5; // paced: a flood of messages would starve the modal loop
        startTimer (pollMs);
    }

    ~DialogAnswers() override { stopTimer(); }

    /** The label texts of each dialog answered, joined by " | ", oldest first. */
    juce::StringArray shown;
    /** Dialogs that came without a scripted answer, or without the scripted button. */
    juce::StringArray unexpected;

    bool allAnswered() const { return answers.empty(); }

    /** The label texts of a component and its children, joined by " | ". */
    static juce::String textsOf (juce::Component& component)
    {
        juce::StringArray texts;
        collectTexts (component, texts);
        return texts.joinIntoString (" | ");
    }

    static juce::Button* findButton (juce::Component& component, const juce::String& text)
    {
        if (auto* button = dynamic_cast<juce::Button*> (&component); button != nullptr && button->getButtonText() == text)
            return button;

        for (auto* child : component.getChildren())
            if (auto* found = findButton (*child, text))
                return found;

        return nullptr;
    }

private:
    static void collectTexts (juce::Component& component, juce::StringArray& texts)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&component))
            texts.add (label->getText());

        for (auto* child : component.getChildren())
            collectTexts (*child, texts);
    }

    void timerCallback() override
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();

        if (modal == nullptr || modal == answered.getComponent())
            return;

        answered = modal;
        shown.add (textsOf (*modal));

        if (answers.empty())
        {
            unexpected.add (shown[shown.size() - 1]);
            modal->exitModalState (0);
            return;
        }

        const auto text = answers.front();
        answers.pop_front();

        if (auto* button = findButton (*modal, text))
        {
            button->triggerClick();
        }
        else
        {
            unexpected.add ("no button " + text + " in " + shown[shown.size() - 1]);
            modal->exitModalState (0);
        }
    }

    std::deque<juce::String> answers;
    juce::Component::SafePointer<juce::Component> answered;
};
} // namespace velorin::test
