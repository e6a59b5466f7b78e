/*
 * Builds a log line by plain appending. The details follow the port with no separator, so a caller
 * brings its own: port 80 and details ", id=5" end as ":80, id=5)".
 */
#include "rpclogline.h"

#include <QLoggingCategory>

bool RpcLogLine::debugWanted()
{
    return QLoggingCategory::defaultCategory()->isDebugEnabled();
}

QString RpcLogLine::text(const char *className, const char *operation, const QString &address,
                         quint16 port, const QString &details)
{
    QString text = QLatin1String(className);
    text += QLatin1String("::");
    text += QLatin1String(operation);
    text += QLatin1String("(address=");
    text += address;
    text += QLatin1Char(':');
    text += QString::number(port);
    text += details;
    text += QLatin1Char(')');
    return text;
}
