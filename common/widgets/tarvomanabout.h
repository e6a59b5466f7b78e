#ifndef TARVO_TARVOMANABOUT_H
#define TARVO_TARVOMANABOUT_H

#include <QDialog>
#include <QString>

// The fixed-size About dialog of both programs: logo, the program's name
// and version, the notice and a link to the project's site.
class TarvoManAbout : public QDialog
{
    Q_OBJECT

public:
    TarvoManAbout(const QString &programName, const QString &version, QWidget *parent = nullptr);

    static const char notice[];
    static const char siteHost[];

private:
    void createLayout(const QString &programName, const QString &version);
};

#endif // TARVO_TARVOMANABOUT_H
