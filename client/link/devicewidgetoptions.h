#ifndef TARVO_CLIENT_DEVICEWIDGETOPTIONS_H
#define TARVO_CLIENT_DEVICEWIDGETOPTIONS_H

#include <QString>
#include <QtGlobal>

// The display options of one device panel, as the configuration sets them.
struct DeviceWidgetOptions
{
    // Bits of widgetOptions.
    enum WidgetOption : quint32 {
        // In single codec mode the whole codec-2 panel is hidden and codec
        // panel 1's meters are stereo.
        HideSecondInSingleMode = 0x01,
        // A preset of codec panel 1 that codec panel 2 also offers may switch
        // a device on an ISDN network to double mode.
        PresetSwitchesToDouble = 0x02,
        // After a reset the codec panels are laid out as for double mode.
        DoubleLayoutAtReset = 0x04,
        // The codec panel only displays, and no call sounds play for its codec.
        Codec1DisplayOnly = 0x08,
        Codec2DisplayOnly = 0x10,
        // A display-only codec panel keeps a neutral colour.
        NeutralDisplayOnly = 0x20,
        // The number to dial may be typed in an idle codec panel.
        TypedNumber = 0x40,
        // The phone-book dialog opens on its "Call history" page.
        OpenOnCallHistory = 0x80
    };

    quint32 widgetOptions = HideSecondInSingleMode | PresetSwitchesToDouble;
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
