#ifndef TARVO_TARVOMANABOUT_H
#define TARVO_TARVOMANABOUT_H

#include <QDialog>

// The fixed-size About dialog of the server: logo, name and version, the
// notice and a link to the project's site.
class TarvoManAbout : public QDialog
{
    Q_OBJECT

public:
    explicit TarvoManAbout(QWidget *parent = nullptr);

    static const char displayName[];
    static const char versionText[];
    static const char notice[];
    static const char siteHost[];

private:
    void createLayout();
};

#endif // TARVO_TARVOMANABOUT_H
