#include "log.h"

#include <QTime>

QString Log::quoted(const QString &text)
{
    QString result;
    result.reserve(text.size() + 3);
    result += QLatin1Char('"');
    result += text;
    result += QLatin1String("\" ");
    return result;
}

void Log::debug(const QString &text)
{
    qDebug("%s", quoted(text).toUtf8().constData());
}

void Log::info(const QString &text)
{
    qWarning("%s", quoted(text).toUtf8().constData());
}

void Log::error(const QString &text)
{
    qCritical("%s", quoted(text).toUtf8().constData());
}

QByteArray Log::formatLine(QtMsgType type, const QTime &time, const QByteArray &text)
{
    const char *level = nullptr;
    switch (type) {
    case QtDebugMsg:
        level = " debug ";
        break;
    case QtWarningMsg:
        level = " info  ";
        break;
    case QtCriticalMsg:
        level = " error ";
        break;
    case QtFatalMsg:
        level = " fatal ";
        break;
    default:
        return QByteArray();
    }
    QByteArray line = time.toString(QStringLiteral("hh:mm:ss")).toLatin1();
    line.reserve(line.size() + 7 + text.size() + 1);
    line += level;
    line += text;
    line += '\n';
    return line;
}
