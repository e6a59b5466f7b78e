#include "clientpaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// An XDG base directory: the variable when it holds an absolute path,
// otherwise the default under the home directory.
QString baseDirectory(const QProcessEnvironment &environment, const char *variable,
                      const char *underHome)
{
    const QString value = environment.value(QLatin1String(variable));
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    QString home = environment.value(QStringLiteral("HOME"));
    if (home.isEmpty())
        home = QDir::homePath();
    return QDir::cleanPath(home + QLatin1Char('/') + QLatin1String(underHome));
}

QString ownDirectory(const QString &base)
{
    return base + QLatin1Char('/') + QLatin1String(ClientPaths::ownDirectoryName);
}

} // namespace

ClientPaths ClientPaths::choose(const QString &programDirectory, const QString &systemDirectory,
                                const QProcessEnvironment &environment)
{
    ClientPaths paths;
    // Told by the directory's name alone, not by what the user may write
    // there: root running the installed client gets the same layout.
    if (QFileInfo(programDirectory).fileName() != QLatin1String(ownDirectoryName)) {
        paths.configPath = programDirectory + QLatin1Char('/') + QLatin1String(configurationName);
        paths.directory = programDirectory;
        return paths;
    }

    paths.installed = true;
    const QString userConfig =
        ownDirectory(baseDirectory(environment, "XDG_CONFIG_HOME", ".config")) + QLatin1Char('/')
        + QLatin1String(configurationName);
    // The user's own file replaces the machine's whole, so that what is read
    // is always one file an administrator or the user can check.
    paths.configPath = QFileInfo::exists(userConfig)
                           ? userConfig
                           : systemDirectory + QLatin1Char('/') + QLatin1String(configurationName);
    paths.directory = ownDirectory(baseDirectory(environment, "XDG_STATE_HOME", ".local/state"));
    paths.textFieldsDirectory =
        ownDirectory(baseDirectory(environment, "XDG_DATA_HOME", ".local/share"));
    return paths;
}

ClientPaths ClientPaths::forThisProgram()
{
    return choose(QCoreApplication::applicationDirPath(),
                  QStringLiteral(TARVO_CLIENT_SYSTEM_CONFIG_DIR),
                  QProcessEnvironment::systemEnvironment());
}

bool ClientPaths::makeDirectories() const
{
    if (!installed)
        return true;
    bool made = true;
    for (const QString &path : {directory, textFieldsDirectory}) {
        // Window places, texts and logs are the user's own business.
        made = QDir().mkpath(path) && made;
        made = QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                               | QFileDevice::ExeOwner)
               && made;
    }
    return made;
}
