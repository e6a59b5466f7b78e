/*
 * Folds the parsed pieces of a reply one after another into the call's response; the return value
 * in each piece decides whether the call waits on, ends or fails. countPiece keeps the running
 * total that limits them.
 */
#include "rpcreplymerger.h"

#include "commandkeywords.h"
#include "rpcasynccalldata.h"
#include "rpcmessage.h"

#include <utility>

bool RpcReplyMerger::countPiece(RpcAsyncCallData &call, quint32 length)
{
    call.replyBytes += length;
    // A total of exactly rpcMaxFrameLength still passes.
    return call.replyBytes <= qint64(rpcMaxFrameLength);
}

RpcReplyMerger::Outcome RpcReplyMerger::merge(RpcAsyncCallData &call, CommandMessage &piece)
{
    const std::string_view result = piece.value(CommandKeywords::KeyReturn);
    // Lists gather their pieces; every other request keeps the first value of a key.
    int mode = CommandMessage::InsertField;
    char separator = ',';
    if (call.requestKind == RpcAsyncCallData::ListRequest) {
        mode = CommandMessage::AppendField;
        if (piece.value(CommandKeywords::KeyReturnFmt) == CommandKeywords::ReturnExt)
            separator = recordSeparator;
    }

    if (result == CommandKeywords::ReturnProgress) {
        // The return and its format belong to this piece alone. Left in, the first progress value
        // would be kept and the final "ok" could not replace it.
        piece.removeField(CommandKeywords::KeyReturn);
        piece.removeField(CommandKeywords::KeyReturnFmt);
        call.response.mergeFields(std::move(piece.fields), mode, separator);
        return Progress;
    }
    if (result == CommandKeywords::ReturnOk) {
        call.response.kind = piece.kind;
        call.response.mergeFields(std::move(piece.fields), mode, separator);
        return Final;
    }
    if (result == CommandKeywords::ReturnError) {
        call.response.kind = piece.kind;
        // Inserted even for a list request, so an error's fields are not appended to the values
        // gathered so far.
        call.response.mergeFields(std::move(piece.fields), CommandMessage::InsertField, ',');
        return Final;
    }
    // The response stays as the earlier pieces left it.
    return Malformed;
}
