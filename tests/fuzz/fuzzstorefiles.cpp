/*
 * Writes one fuzz input to a file; the application and the directory are function statics, so
 * later constructions reuse the same two paths.
 */
#include "fuzzstorefiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

FuzzStoreFiles::FuzzStoreFiles(const char *programName, const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char *argv[] = {const_cast<char *>(programName), nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    input = dir.filePath(QStringLiteral("input.xml"));
    output = dir.filePath(QStringLiteral("output.xml"));
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char *>(data), qsizetype(size));
    // A file left by the previous input would otherwise pass for this one's result.
    QFile::remove(output);
}
