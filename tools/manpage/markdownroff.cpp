/*
 * Turns Markdown into man page roff in one pass over its lines, with no syntax tree. HTML comments
 * are stripped first, then convert() looks at the line at its index, picks the kind of block it
 * opens, and lets that branch consume the whole block and append roff requests to a list. Running
 * text goes through inlineText(), which escapes before it adds font changes, and then through
 * line(), which guards the start of an output line. The helpers hold no state beyond their
 * constant patterns.
 */
#include "markdownroff.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Escapes what roff would read as its own, and writes characters beyond
// ASCII as \[uXXXX]. In code, a hyphen is a minus sign (an option, a path).
QString escaped(const QString &text, bool code)
{
    // Must run before any roff markup is added to the text, since a backslash put in earlier would
    // come out as \e and print instead of acting.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\')) {
            out += QLatin1String("\\e");
        } else if (code && c == QLatin1Char('-')) {
            out += QLatin1String("\\-");
        } else if (c.unicode() < 0x80) {
            out += c;
        } else {
            char32_t codePoint = c.unicode();
            // A character beyond the 16-bit range takes two QChars; both are joined into one code
            // point, and ++i steps over the second half.
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                codePoint = QChar::surrogateToUcs4(c, text.at(++i));
            // Padding gives at least four digits and never cuts longer ones: é becomes \[u00E9],
            // an emoji such as U+1F600 becomes \[u1F600].
            out += QStringLiteral("\\[u%1]")
                       .arg(QString::number(uint(codePoint), 16).toUpper().rightJustified(4, QLatin1Char('0')));
        }
    }
    return out;
}

// A line of output: roff takes a leading dot or quote for a request.
QString line(const QString &text)
{
    // \& prints nothing and has no width, but it keeps the dot or quote from being the first
    // character of the line.
    if (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1Char('\'')))
        return QLatin1String("\\&") + text;
    return text;
}

bool isFence(const QString &text)
{
    return text.trimmed().startsWith(QLatin1String("```"));
}

bool isTableRow(const QString &text)
{
    return text.trimmed().startsWith(QLatin1Char('|'));
}

bool isHeading(const QString &text)
{
    // The pattern is anchored and the text is not trimmed, so an indented # is no heading, nor is
    // #word without a space.
    static const QRegularExpression heading(QStringLiteral("^#{1,6} "));
    return heading.match(text).hasMatch();
}

// "- item" or "1. item": the item's text, its marker and its indentation.
bool listItem(const QString &text, QString *body, QString *marker)
{
    static const QRegularExpression item(QStringLiteral("^(\\s*)([-*]|\\d+\\.) (.*)$"));
    const QRegularExpressionMatch match = item.match(text);
    // On false, body and marker are left untouched.
    if (!match.hasMatch())
        return false;
    *marker = match.captured(2);
    *body = match.captured(3);
    return true;
}

// The cells of a table row, split at bars outside code spans.
QStringList cells(const QString &row)
{
    QString text = row.trimmed();
    // The outer bars go first, so "| a | b |" gives the two cells a and b, with no empty ones at
    // the ends.
    if (text.startsWith(QLatin1Char('|')))
        text.remove(0, 1);
    if (text.endsWith(QLatin1Char('|')))
        text.chop(1);
    QStringList result;
    QString cell;
    bool inCode = false;
    for (const QChar c : text) {
        // The backtick stays in the cell, because inlineText() still needs it to find the code
        // span.
        if (c == QLatin1Char('`'))
            inCode = !inCode;
        if (c == QLatin1Char('|') && !inCode) {
            result << cell.trimmed();
            cell.clear();
        } else {
            cell += c;
        }
    }
    result << cell.trimmed();
    return result;
}

bool isSeparatorRow(const QString &row)
{
    static const QRegularExpression separator(QStringLiteral("^\\|?[\\s:|-]+\\|?$"));
    // The pattern alone would also accept a row of empty cells such as "| | |"; asking for a
    // hyphen tells "|---|:--|" from it.
    return separator.match(row.trimmed()).hasMatch() && row.contains(QLatin1Char('-'));
}

QString withoutComments(const QString &markdown)
{
    // The shortest match ends each comment at its own -->, so text between two comments survives.
    // A comment may span lines, which is why this runs before the text is split.
    static const QRegularExpression comment(QStringLiteral("<!--.*?-->"),
                                            QRegularExpression::DotMatchesEverythingOption);
    return QString(markdown).remove(comment);
}

} // namespace

QString MarkdownRoff::inlineText(const QString &text)
{
    // A link reads as its text; then code spans, in which nothing is markup.
    static const QRegularExpression link(QStringLiteral("\\[([^\\]]+)\\]\\([^)\\s]*\\)"));
    static const QRegularExpression span(QStringLiteral("`([^`]+)`"));
    static const QRegularExpression strong(QStringLiteral("\\*\\*([^*]+)\\*\\*"));
    const QString plain = QString(text).replace(link, QStringLiteral("\\1"));
    const auto prose = [](const QString &part) {
        // Escaping leaves asterisks alone, so strong text is still found afterwards. In the
        // replacement only \1 refers to the match; \fB and \fR go out as written.
        return escaped(part, false).replace(strong, QStringLiteral("\\fB\\1\\fR"));
    };
    QString out;
    qsizetype position = 0;
    // Prose between spans and the spans themselves are handled in turn: "a `-x` b" gives "a ",
    // then \fB\-x\fR, then " b" from the final return.
    for (auto it = span.globalMatch(plain); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += prose(plain.mid(position, match.capturedStart() - position));
        out += QLatin1String("\\fB") + escaped(match.captured(1), true) + QLatin1String("\\fR");
        position = match.capturedEnd();
    }
    return out + prose(plain.mid(position));
}

QString MarkdownRoff::convert(const QString &markdown)
{
    const QStringList lines = withoutComments(markdown).split(QLatin1Char('\n'));
    QStringList out;
    qsizetype i = 0;
    const auto blank = [&lines](qsizetype at) { return lines.at(at).trimmed().isEmpty(); };
    // Every branch moves i forward by at least one line, which is what ends the loop.
    while (i < lines.size()) {
        const QString &current = lines.at(i);
        QString body;
        QString marker;
        if (blank(i)) {
            ++i;
        } else if (isHeading(current)) {
            const QString title = current.mid(current.indexOf(QLatin1Char(' ')) + 1).trimmed();
            // The title is a quoted argument, so a quote inside it would end it early. The
            // replacement comes after inlineText(), or its backslash would be escaped.
            out << QStringLiteral(".SS \"%1\"").arg(inlineText(title).replace(QLatin1Char('"'),
                                                                                QLatin1String("\\(dq")));
            ++i;
        } else if (isFence(current)) {
            out << QStringLiteral(".PP") << QStringLiteral(".RS 4") << QStringLiteral(".nf");
            // A fence that is never closed runs to the end of the input; the extra ++i below then
            // only moves i past the end.
            for (++i; i < lines.size() && !isFence(lines.at(i)); ++i)
                out << line(escaped(lines.at(i), false));
            ++i; // the closing fence
            out << QStringLiteral(".fi") << QStringLiteral(".RE");
        } else if (isTableRow(current)) {
            bool header = true;
            for (; i < lines.size() && isTableRow(lines.at(i)); ++i) {
                if (isSeparatorRow(lines.at(i)))
                    continue;
                const QStringList row = cells(lines.at(i));
                // A first row counts as a header only if a separator row follows it directly;
                // otherwise it is output as data.
                const bool separated = i + 1 < lines.size() && isSeparatorRow(lines.at(i + 1));
                if (header && separated) {
                    header = false;
                    continue; // the header row names the columns; the rows say it
                }
                header = false;
                out << QStringLiteral(".TP") << line(inlineText(row.value(0)));
                QStringList rest;
                for (qsizetype c = 1; c < row.size(); ++c) {
                    if (!row.at(c).isEmpty())
                        rest << inlineText(row.at(c));
                }
                // For "| a | b | c |" the tag is a and the text is "b \(em c". The dash is added
                // after inlineText(), so it stays a roff escape.
                out << line(rest.join(QLatin1String(" \\(em ")));
            }
        } else if (listItem(current, &body, &marker)) {
            QStringList text{body};
            for (++i; i < lines.size() && !blank(i) && !isHeading(lines.at(i))
                      && !isFence(lines.at(i)) && !isTableRow(lines.at(i));
                 ++i) {
                QString nextBody;
                QString nextMarker;
                // Any list item ends this one, an indented one too, so nested items come out at
                // the same level as their parent.
                if (listItem(lines.at(i), &nextBody, &nextMarker))
                    break;
                text << lines.at(i).trimmed();
            }
            const bool bullet = marker == QLatin1String("-") || marker == QLatin1String("*");
            out << (bullet ? QStringLiteral(".IP \\(bu 2") : QStringLiteral(".IP %1 4").arg(marker));
            // Wrapped lines are joined before conversion, so strong text or a code span broken
            // across two lines is still recognised.
            out << line(inlineText(text.join(QLatin1Char(' '))));
        } else {
            QStringList text;
            for (; i < lines.size() && !blank(i) && !isHeading(lines.at(i)) && !isFence(lines.at(i))
                   && !isTableRow(lines.at(i));
                 ++i) {
                QString nextBody;
                QString nextMarker;
                if (!text.isEmpty() && listItem(lines.at(i), &nextBody, &nextMarker))
                    break;
                text << lines.at(i).trimmed();
            }
            out << QStringLiteral(".PP") << line(inlineText(text.join(QLatin1Char(' '))));
        }
    }
    // Requests and text are separate entries up to here, because roff needs each request on a line
    // of its own.
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
