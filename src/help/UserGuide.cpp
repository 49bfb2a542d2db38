/*
 * Turns the built-in Markdown into one self-contained HTML page, writes it to disk and opens it.
 * toHtml() splits the text into lines and gives them to a Converter, which walks through them once
 * and appends to its body. Between lines the Converter holds a pending paragraph and a stack of
 * open lists. The two are not pending together: a list item flushes the paragraph first, and
 * paragraph text is added after the lists are closed.
 */
#include "help/UserGuide.h"

#include "core/AtomicFile.h"
#include "platform/DesktopOpen.h"
#include "storage/UserProfileManager.h"

#include <TonvikBinaryData.h>

#include <regex>
#include <vector>

namespace UserGuide
{
std::function<bool (const juce::File&)> launcher;

namespace
{
// Written into the page, so it needs no style sheet beside it. Colours are variables on :root; the
// dark scheme replaces those and leaves the other rules alone.
const char* const styleRules[] = {
    ":root{--bg:#f6f6f4;--fg:#1d1f22;--dim:#5b6068;--line:#d9dbde;--accent:#2f6fd6;--code:#ececea}",
    "@media "
    "(prefers-color-scheme:dark){:root{--bg:#17191c;--fg:#e6e7e9;--dim:#9aa0a8;--line:#2c3036;--accent:#"
    "6ea2ff;--code:#23262b}}",
    "body{margin:0;background:var(--bg);color:var(--fg);font:16px/1.6 'Segoe UI',system-ui,sans-serif}",
    "main{max-width:820px;margin:0 auto;padding:32px 20px 64px}",
    "h1{font-size:2em;margin:.2em 0}h2{margin-top:2em;padding-top:.6em;border-top:1px solid var(--line)}",
    "h3{margin-top:1.6em}a{color:var(--accent)}hr{border:0;border-top:1px solid var(--line);margin:2em 0}",
    "code{background:var(--code);padding:.1em .35em;border-radius:4px;font-size:.92em}",
    "table{border-collapse:collapse;width:100%;margin:1em 0;display:block;overflow-x:auto}",
    "th,td{border:1px solid var(--line);padding:6px 10px;text-align:left;vertical-align:top}",
    "th{background:var(--code)}blockquote{margin:1em 0;padding:.4em 1em;border-left:3px solid "
    "var(--accent);color:var(--dim)}li{margin:.25em 0}",
};

// "&" must be replaced first. Done last, it would escape the entities again and turn "<" into
// "&amp;lt;".
juce::String escape (const juce::String& text)
{
    return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;");
}

// Escaping comes first so that the tags added by the passes survive. Bold must run before italics:
// the italic pattern would otherwise take the inner stars of "**a**" and leave "*<em>a</em>*".
juce::String inlineHtml (const juce::String& text)
{
    static const std::pair<std::regex, const char*> passes[] = {
        {std::regex ("`([^`]+)`"), "<code>$1</code>"},
        {std::regex ("\\*\\*([^*]+)\\*\\*"), "<strong>$1</strong>"},
        {std::regex ("\\*([^*\\s][^*]*)\\*"), "<em>$1</em>"},
        {std::regex ("\\[([^\\]]+)\\]\\(([^)\\s]+)\\)"), "<a href=\"$2\">$1</a>"},
    };
    // The patterns run over UTF-8 bytes. Their marks are ASCII, which does not occur inside a
    // multi-byte character, so other letters pass through whole.
    auto html = escape (text).toStdString();
    for (auto& [pattern, replacement] : passes)
        html = std::regex_replace (html, pattern, replacement);
    return juce::String::fromUTF8 (html.c_str());
}

// The content offset of a list item's text (0: not an item) and whether the list is numbered.
int listMarker (const juce::String& t, bool& ordered)
{
    if (t.startsWith ("- "))
    {
        ordered = false;
        return 2;
    }
    // "12. Tune" has two digits and gives 4, the offset of "Tune". The comparison with '9' keeps
    // out digits of other scripts.
    int digits = 0;
    while (digits < t.length() && juce::CharacterFunctions::isDigit (t[digits]) && t[digits] <= '9')
        ++digits;
    if (digits > 0 && t.substring (digits).startsWith (". "))
    {
        ordered = true;
        return digits + 2;
    }
    return 0;
}

// Tabs do not count, so a line indented by tabs has indent 0 and does not continue or nest in a
// list.
int leadingSpaces (const juce::String& line)
{
    int n = 0;
    while (n < line.length() && line[n] == ' ')
        ++n;
    return n;
}

struct Converter
{
    // The stack runs from the outer to the innermost list with strictly rising indents, which
    // listItem keeps by closing deeper lists before it opens one.
    struct OpenList
    {
        bool ordered;
        int indent;
    };

    juce::String body, paragraph, title{"Tonvik User Guide"};
    std::vector<OpenList> lists;

    void flushParagraph()
    {
        if (paragraph.isEmpty())
            return;
        body << "<p>" << inlineHtml (paragraph) << "</p>\n";
        paragraph.clear();
    }

    // An item's <li> stays open until the next item or the end of its list, so that a nested list
    // lands inside it. That is why both tags are closed here.
    void closeList()
    {
        body << "</li></" << (lists.back().ordered ? "ol" : "ul") << ">\n";
        lists.pop_back();
    }

    void closeAllLists()
    {
        while (!lists.empty())
            closeList();
    }

    // A blank line does not end a list by itself. The next line with text decides: another item or
    // an indented line carries the list on, while other text or the end of the input closes it.
    void blankLine (const juce::StringArray& lines, int index)
    {
        flushParagraph();
        for (int next = index + 1; next < lines.size(); ++next)
        {
            const auto t = lines[next].trim();
            if (t.isEmpty())
                continue;
            bool ordered = false;
            if (listMarker (t, ordered) == 0 && !lines[next].startsWithChar (' '))
                closeAllLists();
            return;
        }
        closeAllLists();
    }

    void listItem (const juce::String& t, int indent, int offset, bool ordered)
    {
        flushParagraph();
        // Items at indents 0, 2 and 0 open a list, open a second inside the first item, then close
        // the second and continue the first. At an equal indent, a change between bullets and
        // numbers closes the list and starts a new one.
        while (!lists.empty())
        {
            if (lists.back().indent > indent)
            {
                closeList();
                continue;
            }
            if (lists.back().indent == indent && lists.back().ordered != ordered)
                closeList();
            break;
        }
        if (!lists.empty() && lists.back().indent == indent)
            body << "</li>\n<li>";
        else
        {
            body << (ordered ? "<ol>\n<li>" : "<ul>\n<li>");
            lists.push_back ({ordered, indent});
        }
        body << inlineHtml (t.substring (offset));
    }

    void heading (const juce::String& t)
    {
        flushParagraph();
        // Seven or more hashes still give level 6. The last level 1 heading sets the page title,
        // kept raw here because toHtml escapes it.
        const auto hashes = t.initialSectionContainingOnly ("#").length();
        const auto level = juce::jmin (6, hashes);
        const auto text = t.substring (hashes).trim();
        if (level == 1)
            title = text;
        body << "<h" << level << " id=\"" << anchorFor (text) << "\">" << inlineHtml (text) << "</h" << level
             << ">\n";
    }

    // Returns the index of the quote's last line.
    int quote (const juce::StringArray& lines, int index)
    {
        flushParagraph();
        juce::String text;
        for (; index < lines.size() && lines[index].trim().startsWithChar ('>'); ++index)
            text << lines[index].trim().substring (1).trim() << " ";
        body << "<blockquote><p>" << inlineHtml (text.trim()) << "</p></blockquote>\n";
        // convert's loop adds one after this returns, so the first line after the quote is the
        // next one read. table returns its index for the same reason.
        return index - 1;
    }

    // Returns the index of the table's last line.
    int table (const juce::StringArray& lines, int index)
    {
        flushParagraph();
        body << "<table>\n";
        bool headerWritten = false;
        for (; index < lines.size() && lines[index].trim().startsWithChar ('|'); ++index)
        {
            // The outer bars go before splitting, or they would produce empty cells at both ends:
            // "| a | b |" gives "a" and "b".
            auto row = lines[index].trim().substring (1);
            if (row.endsWithChar ('|'))
                row = row.dropLastCharacters (1);
            juce::StringArray cells;
            if (row.isNotEmpty())
                cells.addTokens (row, "|", {});
            for (auto& cell : cells)
                cell = cell.trim();
            // The "|---|---|" line under the header is recognised by its first cell and is not
            // written.
            if (cells.isEmpty() ? false : cells[0].containsOnly ("-: "))
                continue;
            body << "<tr>";
            // The first row written becomes the header, the rest are data.
            const char* tag = headerWritten ? "td" : "th";
            for (auto& cell : cells)
                body << "<" << tag << ">" << inlineHtml (cell) << "</" << tag << ">";
            body << "</tr>\n";
            headerWritten = true;
        }
        body << "</table>\n";
        return index - 1;
    }

    // The order of the tests matters: items and indented continuation lines are taken while a list
    // is open, and what gets past them closes the lists before it is read as a block.
    void convert (const juce::StringArray& lines)
    {
        for (int i = 0; i < lines.size(); ++i)
        {
            const auto& line = lines[i];
            const auto t = line.trim();
            const auto indent = leadingSpaces (line);
            bool ordered = false;
            if (t.isEmpty())
                blankLine (lines, i);
            else if (const auto offset = listMarker (t, ordered); offset > 0)
                listItem (t, indent, offset, ordered);
            else if (!lists.empty() && indent > 0)
                body << " " << inlineHtml (t);
            else
            {
                closeAllLists();
                if (t.startsWithChar ('#'))
                    heading (t);
                else if (t == "---")
                {
                    flushParagraph();
                    body << "<hr>\n";
                }
                else if (t.startsWithChar ('>'))
                    i = quote (lines, i);
                else if (t.startsWithChar ('|'))
                    i = table (lines, i);
                else
                    paragraph << (paragraph.isEmpty() ? "" : " ") << t;
            }
        }
        // Text that ends without a blank line still has its paragraph or lists open here.
        flushParagraph();
        closeAllLists();
    }
};
} // namespace

// A missing resource gives an empty text, and the page then has its default title and no content.
juce::String markdown()
{
    int size = 0;
    const auto* data = TonvikBinaryData::getNamedResource ("USER_GUIDE_md", size);
    return data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String();
}

// Other characters are dropped but the spaces around them stay: "Loops & Takes" becomes
// "loops--takes". Links inside the guide must use this form, and two equal headings get the same
// anchor.
juce::String anchorFor (const juce::String& headingText)
{
    juce::String anchor;
    for (auto c : headingText.toLowerCase())
    {
        if (juce::CharacterFunctions::isLetterOrDigit (c) || c == '-' || c == '_')
            anchor += juce::String::charToString (c);
        else if (c == ' ')
            anchor += "-";
    }
    return anchor;
}

juce::String toHtml (const juce::String& markdownText)
{
    juce::StringArray lines;
    // Empty lines are kept as tokens, since they are what ends a paragraph.
    lines.addTokens (markdownText.replace ("\r\n", "\n"), "\n", {});
    Converter converter;
    // Must run before the head is written, because the title is found during the conversion.
    converter.convert (lines);

    juce::String page;
    page << "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
         << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>"
         << escape (converter.title) << "</title>\n<style>\n";
    for (auto* rule : styleRules)
        page << rule << "\n";
    page << "</style></head>\n<body><main>\n" << converter.body << "</main></body></html>\n";
    return page;
}

juce::File pageFile()
{
    return UserProfileManager::settingsRoot().getChildFile ("Tonvik User Guide.html");
}

// The page is written anew on each call, so it matches the guide in the running program. If
// writing fails, nothing is opened.
bool open()
{
    const auto page = pageFile();
    page.getParentDirectory().createDirectory();
    if (!AtomicFile::replaceWithText (page, toHtml (markdown())))
        return false;
    if (launcher)
        return launcher (page);
    return DesktopOpen::openLink (page.getFullPathName());
}
} // namespace UserGuide
