#pragma once

#include "ui/toolkit/layout/Markup.h"

#include <memory>

namespace quelmar::Layout { class Section; }

/** The handler of one or more markup attribute keywords: reads the value tokens and sets
    the property of the section (or of its BasicArranger) at once. Handlers hold no state. */
class Attribute
{
public:
    virtual ~Attribute() = default;
    virtual void apply (quelmar::Layout::Section& target, const Token& name, const std::vector<Token>& values) const = 0;
};

#define VELORIN_MARKUP_ATTRIBUTE(Name) \
    class Name : public Attribute \
    { \
    public: \
        void apply (quelmar::Layout::Section&, const Token&, const std::vector<Token>&) const override; \
    };

VELORIN_MARKUP_ATTRIBUTE (MarginAttribute)
VELORIN_MARKUP_ATTRIBUTE (PaddingAttribute)
VELORIN_MARKUP_ATTRIBUTE (SizeAttribute)
VELORIN_MARKUP_ATTRIBUTE (RelativeSizeAttribute)
VELORIN_MARKUP_ATTRIBUTE (DimensionAttribute)
VELORIN_MARKUP_ATTRIBUTE (RelativeDimensionAttribute)
VELORIN_MARKUP_ATTRIBUTE (JustificationAttribute)
VELORIN_MARKUP_ATTRIBUTE (ArrangeAttribute)
VELORIN_MARKUP_ATTRIBUTE (ChildSpacerSizeAttribute)
VELORIN_MARKUP_ATTRIBUTE (ChildSpacerPlacementAttribute)
VELORIN_MARKUP_ATTRIBUTE (VisibilityAttribute)

#undef VELORIN_MARKUP_ATTRIBUTE

/** Keyword to handler, for the 25 keywords of layout markup; created on first use. */
using AttributeRegistry = std::map<std::string, std::unique_ptr<Attribute>>;
const AttributeRegistry& getAttributeRegistry();
