#include "ui/toolkit/layout/MarkupAttributes.h"

#include "ui/toolkit/layout/Arranger.h"
#include "ui/toolkit/layout/MarkupValues.h"
#include "ui/toolkit/layout/Section.h"

using quelmar::Layout::BasicArranger;
using quelmar::Layout::Section;
using quelmar::Layout::Visibility;

namespace
{
void error (const std::string& message, int line)
{
    reportMarkupProblem (message, line, true);
}

juce::BorderSize<int> toBorder (const MarkupBox& box)
{
    return { box.top, box.left, box.bottom, box.right };
}

/** Looks the first value up in a table of names; reports a count of values other than one. */
template <typename Value, size_t N>
Value lookUpSingleName (const std::pair<const char*, Value> (&names)[N], const std::vector<Token>& values, int line,
                        const std::string& what, Value fallback)
{
    if (values.size() != 1)
        error ("invalid element count for " + what, line);
    if (values.empty())
        return fallback;

    for (auto& entry : names)
        if (values.front().text == entry.first)
            return entry.second;

    error ("invalid value '" + values.front().text + "' for " + what, line);
    return fallback;
}

const std::pair<const char*, int> justificationNames[] = {
    { "left", 1 }, { "right", 2 }, { "horizontallyCentred", 4 }, { "top", 8 }, { "topLeft", 9 },
    { "topRight", 10 }, { "centredTop", 12 }, { "bottom", 16 }, { "bottomLeft", 17 }, { "bottomRight", 18 },
    { "centredBottom", 20 }, { "verticallyCentred", 32 }, { "centredLeft", 33 }, { "centredRight", 34 },
    { "centred", 36 }
};

const std::pair<const char*, int> placementNames[] = {
    { "inBetween", 1 }, { "before", 2 }, { "after", 4 }, { "beforeAndAfter", 6 }, { "all", 7 }
};

const std::pair<const char*, Visibility> visibilityNames[] = {
    { "visible", Visibility::visible }, { "hidden", Visibility::hidden }, { "collapsed", Visibility::collapsed }
};

BasicArranger* basicArrangerOf (Section& target, const Token& name)
{
    auto* arranger = dynamic_cast<BasicArranger*> (target.getArranger());
    if (arranger == nullptr)
        reportMarkupProblem ("setting '" + name.text + "' is only supported if the Section has an arranger of type BasicArranger",
                             name.line, false);
    return arranger;
}
} // namespace

void MarginAttribute::apply (Section& target, const Token& name, const std::vector<Token>& values) const
{
    target.setMargin (toBorder (parseBox (values, name.line, name.text)));
}

void PaddingAttribute::apply (Section& target, const Token& name, const std::vector<Token>& values) const
{
    target.setPadding (toBorder (parseBox (values, name.line, name.text)));
}

void SizeAttribute::apply (Section& target, const Token& name, const std::vector<Token>& values) const
{
    const auto size = parsePair<int> (values, name.line, name.text);
    if (name.text == "size")
        target.setSize (size.first, size.second);
    else if (name.text == "minSize")
        target.setMinimumSize (size.first, size.second);
    else if (name.text == "maxSize")
        target.setMaximumSize (size.first, size.second);
}

void RelativeSizeAttribute::apply (Section& target, const Token& name, const std::vector<Token>& values) const
{
    const auto size = parsePair<float> (values, name.line, name.text);
    const auto w = std::min (size.first, 1.0f), h = std::min (size.second, 1.0f);
    if (name.text == "relativeSize")
        target.setRelativeSize (w, h);
    else if (name.text == "minRelativeSize")
        target.setMinimumRelativeSize (w, h);
    else if (name.text == "maxRelativeSize")
        target.setMaximumRelativeSize (w, h);
}

void DimensionAttribute::apply (Section& target, const Token& name, const std::vector<Token>& values) const
{
    const auto v = parseSingle<int> (values, name.line, name.text);
    const auto& k = name.text;
    if (k == "height")         target.setHeight (v);
    else if (k == "minHeight") target.setMinimumHeight (v);
    else if (k == "maxHeight") target.setMaximumHeight (v);
    else if (k == "width")     target.setWidth (v);
    else if (k == "minWidth")  target.setMinimumWidth (v);
    else if (k == "maxWidth")  target.setMaximumWidth (v);
}

void RelativeDimensionAttribute::apply (Section& target, const Token& name, const std::vector<Token>& values) const
{
    const auto v = std::min (parseSingle<float> (values, name.line, name.text), 1.0f);
    const auto& k = name.text;
    if (k == "relativeHeight")         target.setRelativeHeight (v);
    else if (k == "minRelativeHeight") target.setMinimumRelativeHeight (v);
    else if (k == "maxRelativeHeight") target.setMaximumRelativeHeight (v);
    else if (k == "relativeWidth")     target.setRelativeWidth (v);
    else if (k == "minRelativeWidth")  target.setMinimumRelativeWidth (v);
    else if (k == "maxRelativeWidth")  target.setMaximumRelativeWidth (v);
}

void JustificationAttribute::apply (Section& target, const Token& name, const std::vector<Token>& values) const
{
    // With no value at all nothing is read and the justification stays.
    if (values.empty())
    {
        error ("invalid element count for juce::Justification", name.line);
        return;
    }
    target.setJustification (lookUpSingleName (justificationNames, values, name.line, "juce::Justification", 0));
}

void VisibilityAttribute::apply (Section& target, const Token& name, const std::vector<Token>& values) const
{
    if (values.empty())
    {
        error ("invalid element count for quelmar::Layout::Visibility", name.line);
        return;
    }
    target.setVisibility (lookUpSingleName (visibilityNames, values, name.line, "quelmar::Layout::Visibility",
                                            Visibility::visible));
}

void ArrangeAttribute::apply (Section& target, const Token& name, const std::vector<Token>& values) const
{
    auto* arranger = basicArrangerOf (target, name);
    if (arranger == nullptr)
        return;

    if (values.size() != 1)
        error ("invalid element count for '" + name.text + "'", name.line);
    if (values.empty())
        return;

    const auto& value = values.front();
    if (value.text == "vertical")
        arranger->setOrientation (BasicArranger::vertical);
    else if (value.text == "horizontal")
        arranger->setOrientation (BasicArranger::horizontal);
    else
        error ("invalid value '" + value.text + "' for '" + name.text + "'", value.line);
}

void ChildSpacerSizeAttribute::apply (Section& target, const Token& name, const std::vector<Token>& values) const
{
    auto* arranger = basicArrangerOf (target, name);
    if (arranger == nullptr)
        return;

    const auto range = parseRange (values, name.line, name.text);
    arranger->setChildSpacerSize (range.first, range.second);
    if (range.second > 0 && arranger->getChildSpacerPlacement() == 0)
        arranger->setChildSpacerPlacement (BasicArranger::inBetween);
}

void ChildSpacerPlacementAttribute::apply (Section& target, const Token& name, const std::vector<Token>& values) const
{
    auto* arranger = basicArrangerOf (target, name);
    if (arranger == nullptr)
        return;

    if (values.empty())
    {
        error ("invalid element count for '" + name.text + "'", name.line);
        return;
    }

    int flags = 0;
    for (const auto& value : values)
    {
        bool found = false;
        for (auto& entry : placementNames)
        {
            if (value.text == entry.first)
            {
                flags |= entry.second;
                found = true;
                break;
            }
        }
        if (! found)
            error ("invalid value '" + value.text + "' for '" + name.text + "'", name.line);
    }
    arranger->setChildSpacerPlacement (flags);
}

const AttributeRegistry& getAttributeRegistry()
{
    static const AttributeRegistry registry = []
    {
        AttributeRegistry r;
        auto add = [&r] (std::initializer_list<const char*> keywords, auto makeHandler)
        {
            for (auto* keyword : keywords)
                r[keyword] = makeHandler();
        };

        add ({ "margin" }, [] { return std::make_unique<MarginAttribute>(); });
        add ({ "padding" }, [] { return std::make_unique<PaddingAttribute>(); });
        add ({ "size", "minSize", "maxSize" }, [] { return std::make_unique<SizeAttribute>(); });
        add ({ "relativeSize", "minRelativeSize", "maxRelativeSize" }, [] { return std::make_unique<RelativeSizeAttribute>(); });
        add ({ "height", "minHeight", "maxHeight", "width", "minWidth", "maxWidth" },
             [] { return std::make_unique<DimensionAttribute>(); });
        add ({ "relativeHeight", "minRelativeHeight", "maxRelativeHeight", "relativeWidth", "minRelativeWidth",
               "maxRelativeWidth" },
             [] { return std::make_unique<RelativeDimensionAttribute>(); });
        add ({ "justification" }, [] { return std::make_unique<JustificationAttribute>(); });
        add ({ "arrange" }, [] { return std::make_unique<ArrangeAttribute>(); });
        add ({ "childSpacerSize" }, [] { return std::make_unique<ChildSpacerSizeAttribute>(); });
        add ({ "childSpacerPlacement" }, [] { return std::make_unique<ChildSpacerPlacementAttribute>(); });
        add ({ "visibility" }, [] { return std::make_unique<VisibilityAttribute>(); });
        return r;
    }();
    return registry;
}
