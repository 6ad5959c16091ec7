#pragma once

#include "params/ControllableAPI.h"
#include "ui/toolkit/layout/Section.h"

/** Small steps the screens' areas and pages share: reading a switch, bracketing a host gesture,
    showing or collapsing a layout section. */
namespace ScreenSupport
{
/** True when the parameter exists, has a value and that value is on. */
inline bool isOn (kvoxControllableAPI::Parameter* parameter)
{
    return parameter != nullptr && parameter->getValue() != nullptr && parameter->getValue()->getBool();
}

inline bool isOn (const kvoxControllableAPI::ParameterPtr& parameter) { return isOn (parameter.get()); }

/** Opens a change gesture on the parameter's host automation, where it has one. */
inline void beginGesture (kvoxControllableAPI::Parameter* parameter)
{
    if (parameter != nullptr)
        if (auto* handle = parameter->getAutomationHandle())
            handle->beginChangeGesture();
}

/** Closes the gesture `beginGesture` opened. */
inline void endGesture (kvoxControllableAPI::Parameter* parameter)
{
    if (parameter != nullptr)
        if (auto* handle = parameter->getAutomationHandle())
            handle->endChangeGesture();
}

/** Gives the section the visibility and updates its components; true when it changed. */
inline bool setVisibility (quelmar::Layout::Section* section, quelmar::Layout::Visibility visibility)
{
    if (section == nullptr || section->getVisibility() == visibility)
        return false;

    section->setVisibility (visibility);
    section->updateComponentVisibility();
    return true;
}
} // namespace ScreenSupport
