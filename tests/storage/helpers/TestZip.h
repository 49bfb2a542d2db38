/*
 * Builds small zip archives in memory for tests and captures folder trees for comparison.
 * writeTestZip makes one pass over the entries, filling two streams: the entry data with its local
 * headers, and the central directory that points back into it. Both are then written to the file
 * one after the other, followed by the end record. Names and declared sizes go in as given,
 * without checks.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <map>
#include <vector>

// Writes zip archives byte by byte, so that a test can make the hostile ones no zip tool would:
// climbing or absolute paths, link entries, duplicate names, sizes declared lower than the data.
namespace tonvik::test
{
struct ZipEntrySpec
{
    juce::String name;
    juce::MemoryBlock data;
    bool deflate = true;
    // Changes only the file mode in the central directory; the entry's data then stands for the
    // link's target.
    bool symbolicLink = false;
    juce::int64 declaredSize = -1; // -1: the real size
};

// The text's UTF-8 bytes, without a terminating zero.
inline juce::MemoryBlock bytesOf (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

inline void writeTestZip (const juce::File& zip, const std::vector<ZipEntrySpec>& entries)
{
    juce::MemoryOutputStream body;
    juce::MemoryOutputStream directory;
    for (const auto& entry : entries)
    {
        juce::MemoryBlock stored;
        if (entry.deflate)
        {
            // Leaving this scope finishes the compressor and then trims the block to what was
            // written, so the size of stored read below is exact. Zip entries need raw deflate,
            // without a zlib header.
            juce::MemoryOutputStream compressed (stored, false);
            juce::GZIPCompressorOutputStream gzip (compressed, 9,
                                                   juce::GZIPCompressorOutputStream::windowBitsRaw);
            gzip.write (entry.data.getData(), entry.data.getSize());
            gzip.flush();
        }
        else
        {
            stored = entry.data;
        }

        // Taken before the local header is written. It is valid as a file offset because the body
        // starts at byte 0 of the archive.
        const auto offset = (int)body.getPosition();
        const auto declared =
            (int)(entry.declaredSize >= 0 ? entry.declaredSize : (juce::int64)entry.data.getSize());
        const auto name = entry.name.toRawUTF8();
        // Raw bytes, so that a test can name an entry with bytes that are not UTF-8.
        const auto nameLength = (short)std::strlen (name);
        const short method = entry.deflate ? 8 : 0;

        body.writeInt (0x04034b50);
        body.writeShort (20);
        body.writeShort (0x0800);
        body.writeShort (method);
        body.writeShort (0);
        body.writeShort (0x21);
        body.writeInt (0);
        body.writeInt ((int)stored.getSize());
        body.writeInt (declared);
        body.writeShort (nameLength);
        body.writeShort (0);
        body.write (name, (size_t)nameLength);
        body.write (stored.getData(), stored.getSize());

        directory.writeInt (0x02014b50);
        // The high byte 3 marks a Unix host, which makes readers take the upper half of the
        // external attributes as a file mode.
        directory.writeShort ((3 << 8) | 20);
        directory.writeShort (20);
        directory.writeShort (0x0800);
        directory.writeShort (method);
        directory.writeShort (0);
        directory.writeShort (0x21);
        directory.writeInt (0);
        directory.writeInt ((int)stored.getSize());
        directory.writeInt (declared);
        directory.writeShort (nameLength);
        directory.writeShort (0);
        directory.writeShort (0);
        directory.writeShort (0);
        directory.writeShort (0);
        // The upper 16 bits are the mode: 0xa1ff is octal 120777, a link, and 0x81a4 is octal
        // 100644, a regular file.
        directory.writeInt (entry.symbolicLink ? (int)0xa1ff0000 : (int)0x81a40000);
        directory.writeInt (offset);
        directory.write (name, (size_t)nameLength);
    }

    juce::FileOutputStream out (zip);
    // A FileOutputStream opens an existing file at its end, so without these two steps a test that
    // rewrites the same zip would append to the old one.
    out.setPosition (0);
    out.truncate();
    out.write (body.getData(), body.getDataSize());
    out.write (directory.getData(), directory.getDataSize());
    out.writeInt (0x06054b50);
    out.writeShort (0);
    out.writeShort (0);
    out.writeShort ((short)entries.size());
    out.writeShort ((short)entries.size());
    out.writeInt ((int)directory.getDataSize());
    // The directory follows the body directly, so the body's size is also the directory's offset.
    out.writeInt ((int)body.getDataSize());
    out.writeShort (0);
}

// Every file below the folder with its bytes, by relative path.
inline std::map<juce::String, juce::MemoryBlock> snapshotOf (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> files;
    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
    {
        juce::MemoryBlock data;
        if (entry.getFile().existsAsFile())
            entry.getFile().loadFileAsData (data);
        // Folders get a trailing slash and empty data, so an empty folder shows up too: a profile
        // gives "Default/" and "Default/presets.xml".
        files[entry.getFile().getRelativePathFrom (folder) + (entry.isDirectory() ? "/" : "")] = data;
    }
    return files;
}
} // namespace tonvik::test
