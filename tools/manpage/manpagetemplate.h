#ifndef TARVO_MANPAGETEMPLATE_H
#define TARVO_MANPAGETEMPLATE_H

#include <QString>

// A manual page made from a roff template and the README, so that the page
// and the README say the same. A template line "@README <heading>@" stands
// for the README's section under that heading (its text up to the next
// heading of the same or a higher level, subsections included), converted
// by MarkdownRoff; "@VERSION@" anywhere stands for the version.
class ManPageTemplate
{
public:
    // The README section under the heading (its text without the heading
    // line); false when the README has no such heading.
    static bool section(const QString &readme, const QString &heading, QString *text);

    // The page; false, with the heading in error, when the README lacks a
    // section the template names.
    static bool fill(const QString &roffTemplate, const QString &readme, const QString &version,
                     QString *page, QString *error);
};

#endif // TARVO_MANPAGETEMPLATE_H
