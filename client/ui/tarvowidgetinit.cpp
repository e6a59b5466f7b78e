// The device panel's initialisation: the requests that bring its model up to
// date once the server has listed the device.
#include "tarvowidget.h"

bool TarvoWidget::sendGetDeviceInfo()
{
    return postRequest(QStringLiteral("PARAM;target:device.%1;GET:connectionState;GET:deviceState;"
                                      "GET:deviceModel;GET:deviceVersion;GET:deviceOptions;"
                                      "GET:deviceAddress;GET:devicePort;")
                           .arg(deviceId()),
                       WidgetRequestKind::GetDeviceInfo);
}
