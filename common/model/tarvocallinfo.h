#ifndef TARVO_TARVOCALLINFO_H
#define TARVO_TARVOCALLINFO_H

#include <QString>
#include <QStringList>

// The party of a call: a name and its numbers or addresses, in order.
// Phone-book and call-history records derive from it.
class TarvoCallInfo
{
public:
    TarvoCallInfo() = default;
    TarvoCallInfo(const TarvoCallInfo &other) = default;
    TarvoCallInfo &operator=(const TarvoCallInfo &other) = default;
    virtual ~TarvoCallInfo();

    virtual void clear();

    // Appends the number without any blanks ("+49 30 123" becomes "+4930123");
    // a text that is empty or only blanks is ignored.
    void addNumber(const QString &number);
    void setNumbers(const QStringList &numbers);

    QString name;
    QStringList numbers;
};

#endif // TARVO_TARVOCALLINFO_H
