// Reads arbitrary bytes as a phone-book file (imported books come from
// outside), writes the book back and reads it again. The second read must
// give the same contacts, apart from what the file format cannot carry:
// characters outside Latin-1 (written as "?"), and number sets without
// numbers, which the reader skips.
#include "fuzzstorefiles.h"
#include "phonebook.h"
#include "storefile.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

QString describe(const PhoneBook &book)
{
    QString text;
    for (const PhoneBookEntry &entry : book.entries) {
        text += entry.name + QLatin1Char('=');
        for (const PhoneBookCallInfo &info : entry.callInfos)
            text += QString::number(info.numberType) + QLatin1Char(':') + info.numbers.join(QLatin1Char(','))
                + QLatin1Char('|');
        text += QLatin1Char('\n');
    }
    return text;
}

// What a book reads as once written: the losses named above applied.
PhoneBook asWritten(const PhoneBook &book)
{
    PhoneBook result;
    for (const PhoneBookEntry &entry : book.entries) {
        PhoneBookEntry kept;
        kept.setName(StoreFile::latin1Text(entry.name));
        for (const PhoneBookCallInfo &info : entry.callInfos) {
            if (info.numbers.isEmpty())
                continue;
            PhoneBookCallInfo set(info.numberType);
            for (const QString &number : info.numbers)
                set.addNumber(StoreFile::latin1Text(number));
            kept.setCallInfo(set);
        }
        if (!kept.name.isEmpty() && !kept.callInfos.isEmpty())
            result.add(kept);
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzStoreFiles files("fuzz_phonebook", data, size);
    const QString &input = files.input;
    const QString &output = files.output;

    PhoneBook book;
    book.fileName = input;
    if (!book.read())
        return 0;
    book.fileName = output;
    if (!book.write())
        std::abort();

    PhoneBook again;
    again.fileName = output;
    bool partial = true;
    if (!again.read(&partial) || partial)
        std::abort();
    if (describe(again) != describe(asWritten(book)))
        std::abort();
    return 0;
}
