#ifndef TARVO_TARVOCLIENTVIEW_H
#define TARVO_TARVOCLIENTVIEW_H

#include <QListWidget>
#include <QMap>

class TarvoClient;

// The connected operator clients, one line "address:port" each, rebuilt
// whole whenever the server reports a change.
class TarvoClientView : public QListWidget
{
    Q_OBJECT

public:
    explicit TarvoClientView(QWidget *parent = nullptr);

    void setClients(const QMap<TarvoClient *, TarvoClient *> &clients);
};

#endif // TARVO_TARVOCLIENTVIEW_H
