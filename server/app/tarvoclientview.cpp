/*
 * Keeps two indexes in step with the widget's lines, so that a client's line is found without a
 * search. setClients rebuilds everything, while updateClient looks the client up and adds,
 * rewrites or removes one line. Clients are known by address, so one must be taken out before
 * another can reuse its address.
 */
#include "tarvoclientview.h"

#include "tarvoclient.h"

TarvoClientView::TarvoClientView(QWidget *parent)
    : QListWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Every line is alike: the view need not measure each one.
    setUniformItemSizes(true);
}

QString TarvoClientView::lineFor(const TarvoClient &client)
{
    return QStringLiteral("%1:%2").arg(client.connection.address).arg(client.connection.port);
}

void TarvoClientView::setClients(const QMap<TarvoClient *, TarvoClient *> &clients)
{
    clear();
    rowClients.clear();
    rows.clear();
    for (const TarvoClient *client : clients)
        addLine(*client);
}

void TarvoClientView::updateClient(const TarvoClient &client, bool listed)
{
    const auto found = rows.constFind(&client);
    if (found == rows.cend()) {
        if (listed)
            addLine(client);
    } else if (listed) {
        item(found.value())->setText(lineFor(client));
    } else {
        removeLine(found.value());
    }
}

void TarvoClientView::addLine(const TarvoClient &client)
{
    rows.insert(&client, int(rowClients.size()));
    rowClients.push_back(&client);
    addItem(lineFor(client));
}

void TarvoClientView::removeLine(int row)
{
    const int last = int(rowClients.size()) - 1;
    // Must come first, while the row still names the leaving client. Removing row 0 of A, B, C
    // then copies C, with its selection, into row 0 and deletes the last item, leaving C, B.
    rows.remove(rowClients[std::size_t(row)]);
    if (row != last) {
        QListWidgetItem *moved = item(last);
        QListWidgetItem *kept = item(row);
        kept->setText(moved->text());
        kept->setSelected(moved->isSelected());
        rowClients[std::size_t(row)] = rowClients[std::size_t(last)];
        rows.insert(rowClients[std::size_t(row)], row);
    }
    rowClients.pop_back();
    delete takeItem(last);
}
