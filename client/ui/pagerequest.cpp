/*
 * Checks a server reply and cuts its list into records and fields, keeping nothing between calls.
 */
#include "pagerequest.h"

#include "commandkeywords.h"
#include "wirerecords.h"

bool PageRequest::isGood(const RpcMessage &reply)
{
    return reply.type == RpcMessage::ResponseMessage
           && reply.body.value(CommandKeywords::KeyReturn) == CommandKeywords::ReturnOk;
}

QStringList PageRequest::rows(const RpcMessage &reply, std::string_view key)
{
    return WireRecords::records(reply.body, key, WireRecords::maxPageRows,
                                WireRecords::maxLongRecordBytes);
}

QStringList PageRequest::fields(const QString &record)
{
    // Dropped parts shift the later ones: an empty second field puts the third at index 1, so an
    // index is not a fixed column.
    return record.split(QChar(fieldSeparator), Qt::SkipEmptyParts);
}
