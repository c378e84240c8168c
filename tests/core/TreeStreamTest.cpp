/*
 * Tests read_tree_stream, which reads binary ValueTree streams up to a byte cap, and
 * read_file_capped, which reads a file up to a size limit. A sample tree with strings, nested
 * arrays, a bool, a 64-bit integer, binary data, children and a PARTS branch is written with
 * writeToStream. It must read back equivalent, and it must be refused whenever it is truncated or
 * larger than the cap. Random byte damage must not crash the reader. read_file_capped refuses
 * files over the limit, folders and missing files.
 */
#include "core/TreeStream.h"
#include "support/TestEnvironment.h"

namespace vexa
{
namespace
{
    // A state-like tree with every kind of value the stream knows.
    juce::ValueTree sample_tree()
    {
        juce::ValueTree root ("Korv_Plugin");
        root.setProperty ("Q_TAGS", juce::Array<juce::var> { "warm", juce::Array<juce::var> { 1, 2.5 } }, nullptr);
        root.setProperty ("flag", true, nullptr);
        // 1 << 40 does not fit in 32 bits, so the stream has to carry a 64-bit integer.
        root.setProperty ("big", (juce::int64) 1 << 40, nullptr);
        juce::MemoryBlock blob ("binary", 6);
        root.setProperty ("blob", blob, nullptr);
        for (int i = 0; i < 4; ++i)
        {
            juce::ValueTree param ("PARAM");
            param.setProperty ("id", "p" + juce::String (i), nullptr);
            param.setProperty ("value", i * 0.5, nullptr);
            root.appendChild (param, nullptr);
        }
        juce::ValueTree parts ("PARTS");
        parts.setProperty ("PATCH_NAME", "Name", nullptr);
        parts.appendChild (juce::ValueTree ("mod_strip"), nullptr);
        root.appendChild (parts, nullptr);
        return root;
    }

    juce::MemoryBlock encode (const juce::ValueTree& tree)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        tree.writeToStream (out);
        return block;
    }
}

TEST (TreeStreamTest, AWrittenTreeReadsBackAndEveryShorterPrefixIsRefused)
{
    const auto tree = sample_tree();
    const auto block = encode (tree);
    EXPECT_TRUE (is_well_formed_tree_stream (block.getData(), block.getSize()));
    EXPECT_TRUE (read_tree_stream (block.getData(), block.getSize(), max_state_stream_bytes).isEquivalentTo (tree));
    // A cap one byte below the stream's size refuses the whole stream.
    EXPECT_FALSE (read_tree_stream (block.getData(), block.getSize(), block.getSize() - 1).isValid()) << "over the cap";

    // Every prefix shorter than the full stream is refused, from the empty one up to one byte
    // short.
    for (size_t n = 0; n < block.getSize(); ++n)
        EXPECT_FALSE (read_tree_stream (block.getData(), n, max_state_stream_bytes).isValid()) << n;
}

// Random damage never crashes the reader; whatever it accepts stays of the size of the data.
TEST (TreeStreamTest, FlippedBytesNeverCrash)
{
    const auto block = encode (sample_tree());
    // A fixed seed makes every round repeat exactly from run to run.
    juce::Random random (4711);
    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock damaged (block);
        auto* bytes = static_cast<juce::uint8*> (damaged.getData());
        // Each round flips one to four bytes, each by XOR with a value from 1 to 255.
        for (int flips = 1 + random.nextInt (4); --flips >= 0;)
            bytes[random.nextInt ((int) damaged.getSize())] ^= (juce::uint8) (1 + random.nextInt (255));

        const auto tree = read_tree_stream (damaged.getData(), damaged.getSize(), max_state_stream_bytes);
        if (tree.isValid())
        {
            // A tree the reader accepts must re-encode to at most twice the size of its damaged
            // input.
            EXPECT_LE (encode (tree).getSize(), 2 * damaged.getSize()) << round;
        }
    }
}

TEST (TreeStreamTest, OversizedAndMissingFilesAreNotRead)
{
    test::ScopedUserFolders folders;
    const auto file = folders.root().getChildFile ("big.bin");
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("x", 2000)));
    juce::MemoryBlock data;
    // The limit is inclusive: 1999 refuses a 2000-byte file and leaves data empty, while 2000
    // accepts it.
    EXPECT_FALSE (read_file_capped (file, data, 1999));
    EXPECT_EQ (data.getSize(), 0u);
    EXPECT_TRUE (read_file_capped (file, data, 2000));
    EXPECT_EQ (data.getSize(), 2000u);
    // A folder and a missing file are both refused.
    EXPECT_FALSE (read_file_capped (folders.root(), data, 2000));
    EXPECT_FALSE (read_file_capped (folders.root().getChildFile ("none"), data, 2000));
}
}
