/*
 * Converts a device SET request between message and struct. read() walks over all fields and sorts
 * each into a setting or into otherKeys, and body() writes only the settings that are set. An
 * empty optional therefore means that the request leaves that setting alone.
 */
#include "devicesetrequest.h"

#include "codecmode.h"
#include "commandkeywords.h"
#include "wiretext.h"

using namespace CommandKeywords;

DeviceSetRequest DeviceSetRequest::read(const CommandMessage &request)
{
    DeviceSetRequest set;
    set.codec = DeviceRequest::codec(request);
    for (const auto &[key, value] : request.fields) {
        // These two address the request and are no settings; without the skip they would land in
        // otherKeys.
        if (key == KeyTarget || key == KeyCodec)
            continue;
        if (key == KeyClientDefaultNetwork)
            set.defaultNetwork = fromWire(value);
        else if (key == KeyClientCodecMode)
            set.codecMode = CodecMode::fromText(value);
        else if (key == KeyCodec1)
            set.coding1 = fromWire(value);
        else if (key == KeyCodec2)
            set.coding2 = fromWire(value);
        else if (key == KeyTextField)
            set.textField = textFieldFromWire(value);
        else
            set.otherKeys.push_back(key);
    }
    return set;
}

CommandMessage DeviceSetRequest::body(quint32 deviceId) const
{
    CommandMessage body = DeviceRequest::body(CommandMessage::ParamKind, deviceId);
    DeviceRequest::insertCodec(body, codec);
    if (defaultNetwork)
        insertText(body, KeyClientDefaultNetwork, *defaultNetwork);
    // Unknown can come from read() on an unrecognized text; it is not passed on as a mode.
    if (codecMode && *codecMode != CodecMode::Unknown)
        body.setField(KeyClientCodecMode, CodecMode::toText(*codecMode), CommandMessage::InsertField);
    if (coding1)
        insertText(body, KeyCodec1, *coding1);
    if (coding2)
        insertText(body, KeyCodec2, *coding2);
    if (textField) {
        // A line break typed as CR LF is one break too.
        QString text = *textField;
        // Must come before textFieldToWire(), so that "a\r\nb" is handed over as "a\nb" with a
        // single break. It works on a copy because body() is const.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        body.setField(KeyTextField, textFieldToWire(text), CommandMessage::InsertField);
    }
    return body;
}
