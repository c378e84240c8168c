/*
 * Runs the factory tool as a child process and checks the preset files it writes. Two runs into
 * different folders must write identical bytes. Each preset must carry its metadata, parameter
 * values, NMF sets and filter block. With no argument, the tool must install into the factory
 * presets folder. A folder it cannot create must end it with exit code 1 and a reason. The helpers
 * put the tool path before the arguments and look up PARAM children by id.
 */
#include "plugin/PluginToolKit.h"
#include "support/TestEnvironment.h"

#include "core/Paths.h"
#include "ids/BlockEntryIds.h"
#include "ids/KorvSpecificState.h"
#include "ids/PresetInfoIds.h"
#include "ids/StateIds.h"
#include "presets/PresetInfo.h"
#include "sources/NMFSet.h"

namespace vexa::test
{
namespace
{
    // Each name is read back as that name plus ".ombrex" in the output folder.
    const juce::StringArray factory_names { "INIT", "THE OMBREX" };

    ToolRun run_factory (const juce::StringArray& args)
    {
        juce::StringArray command { OMBREX_FACTORY_TOOL };
        command.addArray (args);
        return run_program (command);
    }

    double param_value (const juce::ValueTree& root, const juce::String& id)
    {
        for (const auto& child : root)
            if (child.hasType (StateIds::PARAM) && child.getProperty (StateIds::id).toString() == id)
                return (double) child.getProperty (StateIds::value);
        // NaN for a missing id means EXPECT_LT and EXPECT_EQ against an absent parameter fail,
        // since every ordered or equal comparison with NaN is false.
        return std::numeric_limits<double>::quiet_NaN();
    }
}

class FactoryContent : public UserFoldersTest
{
};

TEST_F (FactoryContent, TwoRunsWriteTheSameBytes)
{
    const auto first = folders().root().getChildFile ("first");
    const auto second = folders().root().getChildFile ("second");
    // Two separate folders, so each file is a fresh write and neither run can overwrite the
    // other's output.
    for (const auto& folder : { first, second })
    {
        const auto run = run_factory ({ folder.getFullPathName() });
        ASSERT_EQ (run.exit_code, 0) << run.output;
    }

    for (const auto& name : factory_names)
    {
        juce::MemoryBlock a, b;
        ASSERT_TRUE (first.getChildFile (name + ".ombrex").loadFileAsData (a)) << name;
        ASSERT_TRUE (second.getChildFile (name + ".ombrex").loadFileAsData (b)) << name;
        EXPECT_GT (a.getSize(), 0u) << name;
        // Equal bytes show the output holds nothing that changes from run to run.
        EXPECT_TRUE (a == b) << name << " differs between two runs";
    }
}

TEST_F (FactoryContent, PresetsCarryTheirMetadataAndPlayableNmfSets)
{
    const auto folder = folders().root().getChildFile ("factory");
    const auto run = run_factory ({ folder.getFullPathName() });
    ASSERT_EQ (run.exit_code, 0) << run.output;

    for (const auto& name : factory_names)
    {
        SCOPED_TRACE (name.toStdString());
        const auto file = folder.getChildFile (name + ".ombrex");

        const auto info = read_preset_info (file);
        ASSERT_FALSE (info.is_empty());
        EXPECT_EQ (info->name, name);
        EXPECT_EQ (info->author, "QUILLMAR");
        EXPECT_FALSE (info->tags.isEmpty());
        EXPECT_TRUE (info->notes.isNotEmpty());

        const auto root = read_tree_file (file);
        ASSERT_TRUE (root.hasType ("Korv_Plugin"));
        EXPECT_TRUE (root.getProperty (Q_TAGS).isArray());
        const auto parts = root.getChildWithName (StateIds::PARTS);
        EXPECT_EQ (parts.getProperty (StateIds::PATCH_NAME).toString(), name);
        // The preset names its patch but records no file name of its own.
        EXPECT_FALSE (parts.hasProperty (StateIds::PATCH_FILENAME));

        const auto metadata = parts.getChildWithName (KORV_SPECIFIC_STATE);
        ASSERT_TRUE (metadata.isValid());
        for (const auto* which : { &NMFSET_1, &NMFSET_2 })
        {
            const auto set = NMFSet::from_var (metadata.getProperty (*which));
            ASSERT_NE (set, nullptr) << which->toString();
            EXPECT_TRUE (set->is_valid()) << which->toString();
            EXPECT_GT (set->pitch, 0.0);
            // The test expects four layers per set. Each layer needs at least one partial and an
            // envelope of exactly 512 values.
            for (size_t k = 0; k < 4; ++k)
            {
                EXPECT_FALSE (set->specs[k]->partials.empty()) << "layer " << k;
                EXPECT_EQ (set->envs[k]->values.size(), 512u) << "layer " << k;
            }
        }

        // The envelope and the lowpass are set away from their defaults.
        EXPECT_LT (param_value (root, "z00_main_adsr_A"), 0.1);
        EXPECT_LT (param_value (root, "fil_AnalogFil_1_Cutoff"), 15000.0);
        EXPECT_EQ (param_value (root, "fil_AnalogFil_1_IsOn"), 1.0);

        // The lowpass block sits in the filter strip.
        const auto strip = parts.getChildWithName ("fil");
        // Exactly one child: the lowpass is the only block in the filter strip.
        ASSERT_EQ (strip.getNumChildren(), 1);
        EXPECT_EQ (strip.getChild (0).getProperty (BlockEntryIds::BLOCK_TID).toString(), "AnalogFil");
    }

    // The two sounds differ in more than their names.
    EXPECT_NE (param_value (read_tree_file (folder.getChildFile ("INIT.ombrex")), "fil_AnalogFil_1_Cutoff"),
               param_value (read_tree_file (folder.getChildFile ("THE OMBREX.ombrex")), "fil_AnalogFil_1_Cutoff"));
}

TEST_F (FactoryContent, WithoutAFolderTheToolInstallsIntoTheFactoryPresetsFolder)
{
    const auto run = run_factory ({});
    ASSERT_EQ (run.exit_code, 0) << run.output;
    EXPECT_TRUE (get_startup_preset_file().existsAsFile());
    EXPECT_TRUE (get_factory_init_preset_file().existsAsFile());
    // With no folder argument, the files land under the programdata root of the test's folders. So
    // the tool finds the factory folder through the same roots the plug-in uses.
    EXPECT_TRUE (get_startup_preset_file().isAChildOf (folders().programdata()));
}

TEST_F (FactoryContent, AFolderThatCannotBeMadeFailsWithAReason)
{
    // A plain file stands where a folder is needed. The tool is asked for plain.txt/factory, which
    // cannot be made under a file.
    const auto plain = folders().root().getChildFile ("plain.txt");
    plain.replaceWithText ("x");
    const auto run = run_factory ({ plain.getChildFile ("factory").getFullPathName() });
    EXPECT_EQ (run.exit_code, 1);
    EXPECT_TRUE (run.output.contains ("cannot create the folder")) << run.output;
}
}
