// tarvo-manpage: writes a manual page from its roff template and the README
// (see ManPageTemplate), so that the installed pages say what the README
// says.
//   tarvo-manpage TEMPLATE README VERSION OUTPUT
#include "manpagetemplate.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cstdio>

namespace {

bool readText(const char *path, QString *text)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "tarvo-manpage: cannot read %s: %s\n", path,
                     qPrintable(file.errorString()));
        return false;
    }
    *text = QString::fromUtf8(file.readAll());
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: tarvo-manpage TEMPLATE README VERSION OUTPUT\n");
        return 2;
    }
    QString roffTemplate;
    QString readme;
    if (!readText(argv[1], &roffTemplate) || !readText(argv[2], &readme))
        return 1;
    QString page;
    QString missing;
    if (!ManPageTemplate::fill(roffTemplate, readme, QString::fromUtf8(argv[3]), &page, &missing)) {
        std::fprintf(stderr, "tarvo-manpage: %s names the README section \"%s\", which %s lacks\n",
                     argv[1], qPrintable(missing), argv[2]);
        return 1;
    }
    QSaveFile output(QFile::decodeName(argv[4]));
    if (!output.open(QIODevice::WriteOnly) || output.write(page.toUtf8()) < 0 || !output.commit()) {
        std::fprintf(stderr, "tarvo-manpage: cannot write %s: %s\n", argv[4],
                     qPrintable(output.errorString()));
        return 1;
    }
    return 0;
}
