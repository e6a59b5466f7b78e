/*
 * Builds a manual page from a template, line by line: ordinary lines are copied with the version
 * filled in, and include lines give way to a README section converted to roff. Sections are cut
 * out as Markdown first, so the converter gets just the wanted text. The page is assigned only
 * once every include has been resolved.
 */
#include "manpagetemplate.h"

#include "markdownroff.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// The level of a heading line ("### x": 3); 0 for any other line.
int headingLevel(const QString &line)
{
    static const QRegularExpression heading(QStringLiteral("^(#{1,6}) "));
    const QRegularExpressionMatch match = heading.match(line);
    return match.hasMatch() ? int(match.capturedLength(1)) : 0;
}

} // namespace

bool ManPageTemplate::section(const QString &readme, const QString &heading, QString *text)
{
    const QStringList lines = readme.split(QLatin1Char('\n'));
    bool inFence = false;
    int level = 0;
    QStringList body;
    for (const QString &line : lines) {
        // A "#" inside fenced code is a shell comment, not a heading.
        const bool fence = line.trimmed().startsWith(QLatin1String("```"));
        const int lineLevel = inFence || fence ? 0 : headingLevel(line);
        if (fence)
            inFence = !inFence;
        if (level == 0) {
            // For "## Usage" the level is 2 and the text from index 3 is compared; the first match
            // wins.
            if (lineLevel > 0 && line.mid(lineLevel + 1).trimmed() == heading)
                level = lineLevel;
            continue;
        }
        // After a level 2 start, "### x" stays in the body, while "## y" or "# z" ends it.
        if (lineLevel > 0 && lineLevel <= level)
            break;
        body << line;
    }
    // The level tells a missing heading from a section with an empty body, which still succeeds.
    if (level == 0)
        return false;
    *text = body.join(QLatin1Char('\n'));
    return true;
}

bool ManPageTemplate::fill(const QString &roffTemplate, const QString &readme,
                           const QString &version, QString *page, QString *error)
{
    static const QRegularExpression include(QStringLiteral("^@README (.+)@$"));
    QStringList out;
    for (const QString &line : roffTemplate.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = include.match(line);
        if (!match.hasMatch()) {
            // Only template lines pass here, so "@VERSION@" in README text is not filled in.
            out << QString(line).replace(QLatin1String("@VERSION@"), version);
            continue;
        }
        QString text;
        if (!section(readme, match.captured(1), &text)) {
            *error = match.captured(1);
            return false;
        }
        QString roff = MarkdownRoff::convert(text);
        roff.chop(1); // its last line end: the template's own follows
        out << roff;
    }
    *page = out.join(QLatin1Char('\n'));
    return true;
}
