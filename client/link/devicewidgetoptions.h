#ifndef TARVO_CLIENT_DEVICEWIDGETOPTIONS_H
#define TARVO_CLIENT_DEVICEWIDGETOPTIONS_H

#include <QString>
#include <QtGlobal>

// The display options of one device panel, as the configuration sets them.
struct DeviceWidgetOptions
{
    quint32 widgetOptions = 3;
    int infoPointSize = 0;
    int textPointSize = 0;
    int textLineCount = 0;
    // "none", "server" or "local"; one mode for the whole window.
    QString textPersistence = QStringLiteral("none");

    // Larger configured values are taken as these: the panels compute their
    // sizes from them.
    static constexpr int maxPointSize = 144;
    static constexpr int maxTextLineCount = 100;
};

#endif // TARVO_CLIENT_DEVICEWIDGETOPTIONS_H
