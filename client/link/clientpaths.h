#ifndef TARVO_CLIENT_CLIENTPATHS_H
#define TARVO_CLIENT_CLIENTPATHS_H

#include <QProcessEnvironment>
#include <QString>

// Where the operator client reads its configuration and keeps its files.
// A copy run from any directory (the demonstration, a build tree, a tree
// copied by hand) reads "TarvoManClt.xml" beside its executable and keeps
// everything there, as it always has. The installed client lies in a
// directory of its own named "tarvoman-client" (<prefix>/lib/tarvoman-client,
// not the user's to write): it reads the user's own configuration when there
// is one and the machine's otherwise, keeps its window settings and logs in
// the user's state directory and the panels' local texts in the user's data
// directory (the XDG base directories, each with a "tarvoman-client"
// directory of its own). File names and formats are the same in both.
class ClientPaths
{
public:
    static constexpr const char *configurationName = "TarvoManClt.xml";
    static constexpr const char *ownDirectoryName = "tarvoman-client";

    // The layout for a program in programDirectory; systemDirectory holds
    // the machine's configuration, environment gives HOME and the XDG_*_HOME
    // variables (a variable that is unset, empty or not absolute counts as
    // unset, as the XDG rules say).
    static ClientPaths choose(const QString &programDirectory, const QString &systemDirectory,
                              const QProcessEnvironment &environment);
    // The layout of this program, from its own directory, the machine's
    // configuration directory it was built for and its environment.
    static ClientPaths forThisProgram();

    // Makes the user's directories (private to the user) for the installed
    // layout; nothing for a program-directory copy. False when one cannot
    // be made.
    bool makeDirectories() const;

    bool installed = false;
    // The configuration read unless "-config:" names another.
    QString configPath;
    // Holds the window settings and logs/.
    QString directory;
    // Holds the local text-field files; empty: beside the configuration.
    QString textFieldsDirectory;
};

#endif // TARVO_CLIENT_CLIENTPATHS_H
