// veln-icons: makes the application's square desktop icons from the maker's wide logo.
//   veln-icons <logo.png> <output folder> <size>...
// Writes <output folder>/<size>x<size>/apps/voq-veln.png for each size. The icon is the logo's
// emblem: the first block of opaque columns from the left, centred on a transparent square.
#include "app/WindowIcon.h"

#include <juce_graphics/juce_graphics.h>

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc < 4)
    {
        std::cerr << "usage: veln-icons <logo.png> <output folder> <size>..." << std::endl;
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto logo = juce::ImageFileFormat::loadFrom (cwd.getChildFile (juce::CharPointer_UTF8 (argv[1])));

    if (! logo.isValid())
    {
        std::cerr << "cannot read the logo " << argv[1] << std::endl;
        return 1;
    }

    const auto folder = cwd.getChildFile (juce::CharPointer_UTF8 (argv[2]));

    for (int i = 3; i < argc; ++i)
    {
        const int size = juce::String (argv[i]).getIntValue();

        if (size < 8 || size > 1024)
        {
            std::cerr << "bad icon size " << argv[i] << std::endl;
            return 2;
        }

        const auto file = folder.getChildFile (juce::String (size) + "x" + juce::String (size) + "/apps/voq-veln.png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;

        if (! stream.openedOk() || ! png.writeImageToStream (veln::icon::fromLogo (logo, size), stream))
        {
            std::cerr << "cannot write " << file.getFullPathName() << std::endl;
            return 1;
        }
    }

    return 0;
}
