#pragma once

#include <juce_core/juce_core.h>

// The folder zip writer behind every backup and safety archive: one deflated entry per file,
// named by its path inside the folder. Symbolic links are followed, but an entry always holds the
// file's content, never the link itself, and a link back into the tree is not walked twice.
namespace ZipWriter
{
struct Entry
{
    juce::File file;          // the real file to read (links resolved)
    juce::String relativePath; // "/"-separated, without the folder's own name
};

// Every regular file inside the folder at any depth, hidden files included, links followed;
// each real folder is walked once, so a link cycle ends. Other kinds of file (pipes, devices,
// sockets) and broken links are left out.
juce::Array<Entry> collectFiles (const juce::File& folder);

// Adds every collected file of the folder to the builder at deflate level 9.
void addFolderToZip (juce::ZipFile::Builder& builder, const juce::File& folder);
} // namespace ZipWriter
