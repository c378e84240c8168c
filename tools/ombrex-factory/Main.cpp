// ombrex-factory [FOLDER]
//
// Writes the factory presets into FOLDER, or, without one, into the factory presets folder that
// the plug-in reads on this machine. Prints one line per written file.

#include "core/Paths.h"
#include "ombrex-factory/FactoryPresets.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>

int main (int argc, char* argv[])
{
    if (argc > 2 || (argc == 2 && juce::String (argv[1]).startsWith ("-")))
    {
        std::cerr << "usage: ombrex-factory [FOLDER]" << std::endl;
        return 1;
    }

    // A generator, not a host: a crash here is reported by the shell, not by the plug-in's log.
    setenv ("OMBREX_CRASH_HANDLER", "0", 1);
    juce::ScopedJuceInitialiser_GUI juce_init;

    const auto folder = argc == 2 ? juce::File::getCurrentWorkingDirectory().getChildFile (juce::CharPointer_UTF8 (argv[1]))
                                  : vexa::get_factory_presets_dir();

    juce::Array<juce::File> written;
    juce::String error;
    const bool ok = vexa::factory::write_factory_presets (folder, written, error);

    for (const auto& file : written)
        std::cout << "wrote " << file.getFullPathName() << "\n";
    if (! ok)
    {
        std::cerr << "ombrex-factory: " << error << std::endl;
        return 1;
    }
    std::cout.flush();
    return 0;
}
