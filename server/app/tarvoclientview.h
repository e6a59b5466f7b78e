#ifndef TARVO_TARVOCLIENTVIEW_H
#define TARVO_TARVOCLIENTVIEW_H

#include <QHash>
#include <QListWidget>
#include <QMap>

#include <vector>

class TarvoClient;

// The connected operator clients, one line "address:port" each. A change
// touches the one line it concerns, so that thousands of operators coming or
// going at once cost the window time in proportion to their number.
class TarvoClientView : public QListWidget
{
    Q_OBJECT

public:
    explicit TarvoClientView(QWidget *parent = nullptr);

    // The whole list anew.
    void setClients(const QMap<TarvoClient *, TarvoClient *> &clients);
    // One operator's line: added or rewritten while it is listed, taken out
    // when it is not.
    void updateClient(const TarvoClient &client, bool listed);

private:
    static QString lineFor(const TarvoClient &client);
    void addLine(const TarvoClient &client);
    void removeLine(int row);

    // The operator on each row, and each operator's row. A line taken out
    // is replaced by the last one, so no other row moves.
    std::vector<const TarvoClient *> rowClients;
    QHash<const TarvoClient *, int> rows;
};

#endif // TARVO_TARVOCLIENTVIEW_H
