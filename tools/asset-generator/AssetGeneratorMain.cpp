// Draws the player's artwork into a folder:
//   velorin_asset_generator <folder with the Roboto Mono fonts> <output folder>
// or compares two such folders (PNG pixels, SVG text), answering 0 when they are equal:
//   velorin_asset_generator --compare <folder> <folder>
// or typesets the licence agreement's text as the PDF the programs ship:
//   velorin_asset_generator --agreement <text file> <pdf file>
// `make assets` runs the first form into assets/images and the last into assets/documents.

#include "AgreementPdf.h"
#include "ArtworkPainter.h"
#include "TutorialScreens.h"
#include "tools/toolkit-gallery/GalleryPlayerScene.h"

#include <iostream>

namespace
{
// Gives nullptr both when the file cannot be read and when its bytes do not produce a named
// typeface, so the caller needs a single check for either case.
juce::Typeface::Ptr loadFace (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return nullptr;

    auto face = juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());
    return face != nullptr && face->getName().isNotEmpty() ? face : nullptr;
}

// Checks the fonts and the folder before any drawing starts. A failure further on returns 1 at
// once and leaves the files already written in place.
int generate (const juce::File& fonts, const juce::File& output)
{
    auto regular = loadFace (fonts.getChildFile ("RobotoMono_400Regular.ttf"));
    auto bold = loadFace (fonts.getChildFile ("RobotoMono_700Bold.ttf"));

    if (regular == nullptr || bold == nullptr)
    {
        std::cerr << "asset generator: the Roboto Mono fonts are missing in " << fonts.getFullPathName() << "\n";
        return 1;
    }

    if (! output.createDirectory())
    {
        std::cerr << "asset generator: cannot create " << output.getFullPathName() << "\n";
        return 1;
    }

    ArtworkPainter painter (regular, bold);
    auto images = painter.paintAllImages();
    std::array<TutorialScreen, ArtworkPainter::numTutorialPages> screens;

    // Fills the array with the pictures and notes for the pages. It has to succeed before the loop
    // below, which reads every element.
    if (! paintTutorialScreens (juce::File::getSpecialLocation (juce::File::tempDirectory), screens))
    {
        std::cerr << "asset generator: the player did not get its bank and loops for the tutorial pages\n";
        return 1;
    }

    for (int page = 1; page <= ArtworkPainter::numTutorialPages; ++page)
        images.emplace_back ("tutorial_" + juce::String (page) + ".png", painter.paintTutorialPage (page, screens[(size_t) page - 1]));

    for (auto& [name, image] : images)
    {
        const auto file = output.getChildFile (name);
        // A FileOutputStream opened on an existing file writes on after its end, so without this
        // the new picture would follow the old bytes.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;

        if (! out.openedOk() || ! png.writeImageToStream (image, out))
        {
            std::cerr << "asset generator: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }

    if (! output.getChildFile ("toolkit_logo.svg").replaceWithText (painter.makeLogoSvg()))
    {
        std::cerr << "asset generator: cannot write the logo\n";
        return 1;
    }

    return 0;
}

// The files directly in the first folder decide what is compared, each with the file of the same
// name in the second. All differences are printed before the result is returned, so one run lists
// every differing file.
int compare (const juce::File& first, const juce::File& second)
{
    int differences = 0;
    const auto files = first.findChildFiles (juce::File::findFiles, false);

    for (auto& file : files)
    {
        const auto other = second.getChildFile (file.getFileName());
        bool same = false;

        if (file.hasFileExtension ("png"))
            same = ArtworkPainter::samePixels (juce::ImageFileFormat::loadFrom (file), juce::ImageFileFormat::loadFrom (other));
        else if (file.hasFileExtension ("svg"))
            same = file.loadFileAsString() == other.loadFileAsString();
        else
            continue;

        if (! same)
        {
            std::cerr << "asset generator: " << file.getFileName() << " differs\n";
            ++differences;
        }
    }

    // Without this, an empty or mistyped first folder would have no differences and would pass as
    // equal.
    if (files.isEmpty())
    {
        std::cerr << "asset generator: nothing to compare in " << first.getFullPathName() << "\n";
        return 1;
    }

    return differences == 0 ? 0 : 1;
}

int typesetAgreement (const juce::File& text, const juce::File& pdf)
{
    if (! text.existsAsFile())
    {
        std::cerr << "asset generator: no agreement text at " << text.getFullPathName() << "\n";
        return 1;
    }

    juce::String error;
    const auto document = AgreementPdf::typeset (text.loadFileAsString(), error);
    // An empty block is how typeset reports failure, with the reason in error. Returning here
    // leaves an existing PDF untouched.
    if (document.isEmpty())
    {
        std::cerr << "asset generator: " << error << "\n";
        return 1;
    }

    if (! pdf.replaceWithData (document.getData(), document.getSize()))
    {
        std::cerr << "asset generator: cannot write " << pdf.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Declared before the framework object, so it is constructed first and destroyed last.
    const WindowManagerAtoms atoms;
    // Fonts and images need the framework running. The object lives until main returns, so it
    // outlasts everything the functions called below create.
    juce::ScopedJuceInitialiser_GUI framework;
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    // The option is recognised only with the exact number of arguments. getChildFile resolves a
    // relative path against the working directory and takes an absolute one as it is.
    if (argc == 4 && juce::String (argv[1]) == "--compare")
        return compare (cwd.getChildFile (argv[2]), cwd.getChildFile (argv[3]));

    if (argc == 4 && juce::String (argv[1]) == "--agreement")
        return typesetAgreement (cwd.getChildFile (argv[2]), cwd.getChildFile (argv[3]));

    if (argc == 3)
        return generate (cwd.getChildFile (argv[1]), cwd.getChildFile (argv[2]));

    std::cerr << "usage: velorin_asset_generator <fonts folder> <output folder>\n"
                 "       velorin_asset_generator --compare <folder> <folder>\n"
                 "       velorin_asset_generator --agreement <text file> <pdf file>\n";
    // A wrong call answers 2, which lets a script tell it from the 1 of a failed run or a found
    // difference.
    return 2;
}
