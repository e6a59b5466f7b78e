#ifndef TARVO_MARKDOWNROFF_H
#define TARVO_MARKDOWNROFF_H

#include <QString>

// Markdown, as far as the README uses it, turned into man(7) roff:
// headings become subsections, paragraphs, bullet and numbered lists,
// fenced code (shown as it is), tables (one tagged paragraph per row, the
// first cell as the tag; the header row is left out), code spans and
// strong text (bold), links (their text) and HTML comments (dropped). Text that roff
// would read as its own (a backslash, a line's leading dot or quote) is
// escaped, and every character beyond ASCII is written as a roff Unicode
// escape, so the page needs no preprocessor.
class MarkdownRoff
{
public:
    static QString convert(const QString &markdown);
    // One line of running text: code spans, strong text, links and escapes.
    static QString inlineText(const QString &text);
};

#endif // TARVO_MARKDOWNROFF_H
