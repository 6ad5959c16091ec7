// Layout passes: a screen-sized tree of 100 sections, and one row whose length is shared
// out pixel by pixel among ten children.

#include "ui/toolkit/layout/Arranger.h"
#include "ui/toolkit/layout/Section.h"

#include <benchmark/benchmark.h>

using quelmar::Layout::BasicArranger;
using quelmar::Layout::Section;

namespace
{
/** 1 + 3 + 3 x 4 + 3 x 4 x 7 = 100 sections: columns of rows of cells, some with limits. */
std::unique_ptr<Section> makeScreenTree()
{
    auto root = std::make_unique<Section> ("root");
    root->arrangeHorizontally (4, BasicArranger::inBetween);
    for (int c = 0; c < 3; ++c)
    {
        auto* column = root->addChildNamed ("column" + juce::String (c));
        column->setPadding (6);
        for (int r = 0; r < 4; ++r)
        {
            auto* row = column->addChildNamed ("row" + juce::String (r));
            row->arrangeHorizontallyWithPlacement (BasicArranger::inBetween);
            if (r == 0)
                row->setHeight (40);
            for (int k = 0; k < 7; ++k)
            {
                auto* cell = row->addChildNamed ("cell" + juce::String (k));
                if (k % 3 == 0)
                    cell->setMaximumWidth (90);
                if (k % 3 == 1)
                    cell->setRelativeWidth (0.1f);
                cell->setMargin (2);
            }
        }
    }
    return root;
}
} // namespace

static void BM_RelayoutScreenTree (benchmark::State& state)
{
    auto root = makeScreenTree();
    int width = 1920;
    for (auto _ : state)
    {
        // Alternate by one pixel so that every pass really shares out new sizes.
        width = width == 1920 ? 1919 : 1920;
        root->setBounds ({ 0, 0, width, 1080 });
    }
}
BENCHMARK (BM_RelayoutScreenTree)->Unit (benchmark::kMicrosecond);

static void BM_RelayoutLongRow (benchmark::State& state)
{
    Section row ("row");
    row.arrangeHorizontally (0, 0);
    for (int k = 0; k < 10; ++k)
        row.addChildNamed ("child" + juce::String (k))->setMinimumWidth (k * 10);

    for (auto _ : state)
        row.setBounds ({ 0, 0, 100000, 30 });
}
BENCHMARK (BM_RelayoutLongRow)->Unit (benchmark::kMicrosecond);
