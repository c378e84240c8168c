/*
 * Checks binary value-tree streams from outside before JUCE reads them, and loads files under a
 * size cap. A private checker walks the bytes with one cursor, in the order JUCE's reader takes
 * them: a null-terminated type, a compressed property count, name and value pairs, a compressed
 * child count, then the children. It fails at the first count or length that needs more bytes than
 * are left, and at nesting past the depth limit. read_tree_stream runs this walk and then hands
 * the same bytes, uncopied, to JUCE's reader.
 */
#include "core/TreeStream.h"

namespace vexa
{
namespace
{
    // Mirrors JUCE's binary value-tree and var readers step by step, without building anything.
    class StreamCheck
    {
    public:
        // The cursor pos starts at zero and end is the byte count; every read moves pos and checks
        // it against end.
        StreamCheck (const void* data, size_t size) : bytes (static_cast<const juce::uint8*> (data)), end (size) {}

        // A tree: type, property count, properties, child count, children.
        bool tree (int depth, bool& is_valid)
        {
            size_t type_length = 0;
            if (! string (type_length))
                return false;
            // An empty type is a lone zero byte, and the walk ends there with success.
            is_valid = type_length > 0;
            if (! is_valid)
                return true;  // the reader stops here and returns an invalid tree
            // The root is depth 0, so trees nest through depth 64 and a tree at depth 65 fails.
            if (depth > max_tree_stream_depth)
                return false;

            int num_props = 0;
            // Each property needs at least two bytes, so a larger count cannot fit and fails
            // before the loop; with 10 bytes left, at most 5 properties pass.
            if (! compressed_int (num_props) || num_props < 0 || (size_t) num_props > left() / 2)
                return false;
            for (int i = 0; i < num_props; ++i)
            {
                size_t name_length = 0;
                // An empty property name fails the whole stream.
                if (! string (name_length) || name_length == 0 || ! var (depth))
                    return false;
            }

            int num_children = 0;
            // Each child needs at least the terminator of its type, so the count is capped by the
            // bytes left.
            if (! compressed_int (num_children) || num_children < 0 || (size_t) num_children > left())
                return false;
            for (int i = 0; i < num_children; ++i)
            {
                bool child_valid = false;
                if (! tree (depth + 1, child_valid))
                    return false;
                if (! child_valid)
                    return true;  // the reader ends the parent at an invalid child
            }
            return true;
        }

    private:
        size_t left() const noexcept { return end - pos; }

        // Scans from pos for a zero byte; length excludes the terminator and pos moves past it.
        // Without a terminator before end it fails and pos stays.
        bool string (size_t& length)
        {
            for (size_t i = pos; i < end; ++i)
            {
                if (bytes[i] == 0)
                {
                    length = i - pos;
                    pos = i + 1;
                    return true;
                }
            }
            return false;
        }

        // The size byte's low 7 bits give 0 to 4 value bytes, least significant first, and its
        // high bit the sign: 0x02 0x34 0x12 reads 4660, and 0x81 0x05 reads -5.
        bool compressed_int (int& value)
        {
            if (left() < 1)
                return false;
            const auto size_byte = bytes[pos++];
            const int num_bytes = size_byte & 0x7f;
            if (num_bytes > 4 || left() < (size_t) num_bytes)
                return false;
            juce::uint32 v = 0;
            for (int i = 0; i < num_bytes; ++i)
                v |= (juce::uint32) bytes[pos++] << (8 * i);
            // Rejecting values above the int maximum keeps the negation from overflowing.
            if (v > (juce::uint32) std::numeric_limits<int>::max())
                return false;
            value = (size_byte & 0x80) != 0 ? -(int) v : (int) v;
            return true;
        }

        bool skip (size_t n)
        {
            if (left() < n)
                return false;
            pos += n;
            return true;
        }

        // The compressed length counts the marker byte plus the payload: an int var has length 5,
        // a marker and 4 bytes.
        bool var (int depth)
        {
            int num_bytes = 0;
            if (! compressed_int (num_bytes))
                return false;
            if (num_bytes <= 0)
                return true;  // void: nothing more is read
            // Both the marker and the whole payload must fit in the bytes left.
            if (left() < (size_t) num_bytes)
                return false;

            const auto marker = bytes[pos++];
            const auto payload = (size_t) num_bytes - 1;
            switch (marker)
            {
                case 1: return payload == 4 && skip (4);     // int
                // A bool is only its marker, so its length must be exactly 1.
                case 2: case 3: return payload == 0;         // bool
                case 4: case 6: return payload == 8 && skip (8);  // double, int64
                case 5: case 8: return skip (payload);       // text, binary
                case 7:                                      // array
                {
                    // Arrays share the trees' depth limit, counting from the depth of the tree
                    // that holds them.
                    if (depth > max_tree_stream_depth)
                        return false;
                    // The count prefix and all elements must use up exactly the declared payload,
                    // or the array fails.
                    const auto array_end = pos + payload;
                    int count = 0;
                    if (! compressed_int (count) || count < 0 || (size_t) count > left())
                        return false;
                    for (int i = 0; i < count; ++i)
                        if (! var (depth + 1))
                            return false;
                    return pos == array_end;
                }
                // Unknown markers pass as long as their payload fits.
                default: return skip (payload);              // kinds the reader skips
            }
        }

        const juce::uint8* bytes;
        const size_t end;
        size_t pos = 0;
    };
}

bool is_well_formed_tree_stream (const void* data, size_t size)
{
    // Null data is well formed only with size zero; non-null data of size zero fails because no
    // type terminator is found.
    if (data == nullptr)
        return size == 0;
    bool is_valid = false;
    // Whether the root is valid is not part of the result.
    return StreamCheck (data, size).tree (0, is_valid);
}

juce::ValueTree read_tree_stream (const void* data, size_t size, size_t max_bytes)
{
    if (data == nullptr || size == 0 || size > max_bytes || ! is_well_formed_tree_stream (data, size))
        return {};
    // The stream reads the caller's bytes directly, so they must stay alive for the whole read.
    juce::MemoryInputStream in (data, size, false);
    return juce::ValueTree::readFromStream (in);
}

bool read_file_capped (const juce::File& file, juce::MemoryBlock& data, size_t max_bytes)
{
    // Emptied first, so that every false return leaves data empty.
    data.reset();
    if (! file.existsAsFile() || file.getSize() < 0 || (juce::uint64) file.getSize() > max_bytes)
        return false;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;
    // The file may grow between the size check and the read: read one byte past the cap at most.
    juce::MemoryOutputStream out (data, false);
    const auto read = out.writeFromInputStream (in, (juce::int64) max_bytes + 1);
    out.flush();
    // A file that grew past the cap yields max_bytes + 1 bytes and is rejected: with a 1 MiB cap
    // and a file grown to 2 MiB, 1 MiB plus one byte is read.
    if (in.getStatus().failed() || read < 0 || (juce::uint64) read > max_bytes)
    {
        data.reset();
        return false;
    }
    return true;
}
}
