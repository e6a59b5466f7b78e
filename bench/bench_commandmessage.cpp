// Parse and serialise throughput of the text command language, beside a
// reference on the same bytes: one memchr sweep for ";" and one for "\", the
// floor that any single-pass parser has to pay.
#include "benchrun.h"
#include "commandmessage.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

std::string typicalRequest()
{
    // Short protocol text with four separators and no backslash, 51 bytes in all.
    return "PARAM;target:network;GET:sip_state;GET:eim_version;";
}

std::string eventMessage()
{
    // The literal's "\\;" becomes the two bytes \; in the text, so the name value holds an escaped
    // separator that must not end the field. The short request has no such case.
    return "EVENT;event_type:1000-call active;id:17;comm_link:audio;network:eth.1;"
           "remote_addr:sip:studio-a@broadcast.example.invalid;local_addr:sip:codec-7@10.1.2.3;"
           "codec_tx:MPA2/stereo/48000/128000;codec_rx:MPA2/stereo/48000/128000;"
           "comm_direction:outgoing;comm_duration:12;cause:200-unknown error;"
           "name:Studio A\\; Main;state:active;progress:100;info:none;";
}

std::string listMessage()
{
    // The records go into the text below without escaping, so a record must not hold a bare ";",
    // which would end the field early.
    std::string value;
    for (int i = 0; i < 100; ++i) {
        // Written before each record but the first, giving 99 separators for 100 records.
        if (i > 0)
            value += recordSeparator;
        std::string record = "Contact number " + std::to_string(i);
        record += fieldSeparator;
        record += "telephony";
        record += fieldSeparator;
        record += "+49 89 " + std::to_string(1000000 + i);
        while (record.size() < 40)
            record += ' ';
        value += record;
    }
    return "INFO;return:PROGRESS;returnFmt:EXT;records:" + value + ";";
}

void reportRate(benchmark::State &state, const std::string &text)
{
    // Counts the bytes of the source text for parse, serialize and reference alike, so that their
    // rates compare directly: 1000 iterations over the 51-byte request give 51,000 bytes and 1000
    // items.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["bytes"] = double(text.size());
}

void parse(benchmark::State &state, const std::string &text)
{
    // Lives outside the timed loop, so its construction is not measured and each pass after the
    // first parses into an object that has been used before.
    CommandMessage message;
    for (auto _ : state) {
        message.parse(text);
        benchmark::DoNotOptimize(message.fields.size());
    }
    reportRate(state, text);
}

void serialize(benchmark::State &state, const std::string &text)
{
    // Parsed once before timing starts, which leaves only serialisation in the loop.
    const CommandMessage message(text);
    std::string out;
    for (auto _ : state) {
        message.serialize(out);
        benchmark::DoNotOptimize(out.data());
    }
    reportRate(state, text);
}

size_t countByte(const char *p, const char *end, char c)
{
    size_t count = 0;
    // Each search restarts one byte past the last hit. For "a;b;" the hits are at 1 and 3, p moves
    // to 2 and then 4, and the empty remainder yields null, which ends the loop with a count of 2.
    while (const void *hit = std::memchr(p, c, size_t(end - p))) {
        ++count;
        p = static_cast<const char *>(hit) + 1;
    }
    return count;
}

void reference(benchmark::State &state, const std::string &text)
{
    const char *begin = text.data();
    const char *end = begin + text.size();
    for (auto _ : state) {
        // Makes the compiler treat the pointer as used on each pass, so that it cannot compute the
        // count once and reuse it.
        benchmark::DoNotOptimize(begin);
        const size_t found = countByte(begin, end, ';') + countByte(begin, end, '\\');
        benchmark::DoNotOptimize(found);
    }
    reportRate(state, text);
}

} // namespace

BENCHMARK_CAPTURE(parse, a_request, typicalRequest());
BENCHMARK_CAPTURE(serialize, a_request, typicalRequest());
BENCHMARK_CAPTURE(reference, a_request, typicalRequest());
BENCHMARK_CAPTURE(parse, b_event, eventMessage());
BENCHMARK_CAPTURE(serialize, b_event, eventMessage());
BENCHMARK_CAPTURE(reference, b_event, eventMessage());
BENCHMARK_CAPTURE(parse, c_list, listMessage());
BENCHMARK_CAPTURE(serialize, c_list, listMessage());
BENCHMARK_CAPTURE(reference, c_list, listMessage());

int main(int argc, char **argv)
{
    return BenchSupport::runBenchmarks(argc, argv);
}
