#include "tarvoclientview.h"

#include "tarvoclient.h"

TarvoClientView::TarvoClientView(QWidget *parent)
    : QListWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

void TarvoClientView::setClients(const QMap<TarvoClient *, TarvoClient *> &clients)
{
    clear();
    for (const TarvoClient *client : clients) {
        addItem(QStringLiteral("%1:%2").arg(client->connection.address).arg(client->connection.port));
    }
}
