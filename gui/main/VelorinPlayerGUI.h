#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class VelorinEngine;
class VelorinMainComponentBase;

/**
    The holder through which the window or the plug-in editor reaches the player's root component:
    it makes the main component on the engine, with the maker the shell installs, and never deletes
    it (whoever shows it does). Also the home of small components the player's screens share
    (Components). Message thread only.
*/
class VelorinPlayerGUI : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VelorinPlayerGUI>;

    /** Makes the main component on the engine; the shell installs the one that makes its own. */
    using MainComponentFactory = std::function<VelorinMainComponentBase* (VelorinEngine&)>;

    /** Makes the main component with the installed maker (none installed: no main component). */
    explicit VelorinPlayerGUI (VelorinEngine& engine);
    ~VelorinPlayerGUI() override;

    /** Installs the maker every later holder uses; an empty one removes it. */
    static void setMainComponentFactory (MainComponentFactory factory);

    /** The main component made at construction (not owned); null when no maker was installed. */
    VelorinMainComponentBase* mainComponent = nullptr;

    struct Components
    {
        /**
            A component owning one drawable, kept fitted to its bounds (centred, proportions kept).
            Not opaque. Message thread only.
        */
        template <typename DrawableType = juce::Drawable>
        class DrawableResizeHelperComponent : public juce::Component
        {
        public:
            explicit DrawableResizeHelperComponent (std::unique_ptr<DrawableType> drawableToOwn)
                : drawable (std::move (drawableToOwn))
            {
                if (drawable != nullptr)
                {
                    drawable->setVisible (true);
                    addChildComponent (drawable.get());
                }

                setOpaque (false);
            }

            ~DrawableResizeHelperComponent() override
            {
                if (drawable != nullptr)
                    removeChildComponent (drawable.get());
            }

            DrawableType* getDrawable() const noexcept { return drawable.get(); }

            /** A size of zero in either dimension leaves the drawable's transform as it was. */
            void resized() override
            {
                if (drawable != nullptr && getWidth() > 0 && getHeight() > 0)
                    drawable->setTransformToFit (getLocalBounds().toFloat(), juce::RectanglePlacement::centred);
            }

        private:
            std::unique_ptr<DrawableType> drawable;

            JUCE_DECLARE_NON_COPYABLE (DrawableResizeHelperComponent)
        };
    };

private:
    JUCE_DECLARE_NON_COPYABLE (VelorinPlayerGUI)
};
